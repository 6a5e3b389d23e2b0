#pragma once
// The frame folders of the character scene: each folder is a list of poses, one per frame (10 frames
// per second). Frame numbers that the scene relies on are fixed here (the three still poses of
// "default", the listening pose per mode, the 16 mouth openings, the 25 swing angles, and the loop and
// sound frames of tickling, bottle, can and the burps).
#include "Pose.h"

#include <string>
#include <vector>

struct FrameFolder {
    std::string name;
    std::vector<Pose> frames;
    int minimumFrames; // the lowest count the scene can play without running off the end
};

std::vector<FrameFolder> characterFolders();

// The still poses of the three modes.
Pose normalPose();
Pose readingPose();
Pose phonePose();
