#pragma once

class SpeakHereController;

// The scene behind the voice controller: told when a microphone appears or goes away.
class SpeakHereControllerDelegate {
public:
    virtual ~SpeakHereControllerDelegate() = default;
    virtual void audioInputChanged(SpeakHereController*) { }
};
