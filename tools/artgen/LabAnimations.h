#pragma once
// The lab's frame folders (10 frames per second) with the frame numbers the lab scene relies on:
//  - "lab_default" frame 0 is the lab's still image;
//  - "lab_whistle" holds 42 frames: the scene plays 0..38, then 4..35, then 39..41, so 38 leads into 4 and
//    35 into 39;
//  - "lab_poke" loops over 2..8 while the finger keeps poking;
//  - each "lab_tube_<colour>" pour has 24 frames; the scene plays its frames 0..7 before the second tube's
//    mix and 13..20 after it, with images over the flask and the first tube meanwhile, so nothing crosses
//    the flask in those frames, and frame 23 is what the images show (empty tube, coloured flask);
//  - each "lab_flask_<second>_<first>" mix has 24 frames from the pour's frame 7 pose to its frame 13 pose;
//    its frame 23 is what the mix image shows;
//  - the six experiments start from the mixed flask and end at the still image, tubes refilled.
#include "LabPainter.h"

#include <string>
#include <vector>

struct LabFolder {
    std::string name;
    std::vector<LabFrame> frames;
    int minimumFrames;
};

std::vector<LabFolder> labFolders();

namespace lab {
// The still image, and the states that the images laid over the frames stand for.
LabFrame restFrame();
constexpr int kPourFrames = 24, kMixFrames = 24, kExperimentFrames = 30;
constexpr float kPourLevel = 0.42f, kMixLevel = 0.8f;
} // namespace lab
