#pragma once

// The libraries' shared objects as every test starts with them: the program's home, the real clock, the default
// options and screen (the tablet), the program's bundle, no audio devices or session listeners, no recording under
// way, the recorder's first video format and no forced answer about the AAC encoder, and no cached frames or named
// pictures. The shared test main (TestMain.cpp) remembers them before the first test and puts them back after each;
// a fixture that is set up again within one test calls reset() between the two.
class SharedState {
public:
    static void remember();
    static void reset();
};
