#include "LabAnimations.h"

#include "Draw.h"

#include <algorithm>
#include <cmath>
#include <functional>

using lab::dogDY;

namespace {

constexpr float kPi = 3.14159265f;

float smooth(float t) { return t * t * (3 - 2 * t); }
float ramp(float t, float a, float b) { return std::clamp((t - a) / (b - a), 0.0f, 1.0f); }

Pose with(Pose p, const std::function<void(Pose&)>& f)
{
    f(p);
    return p;
}

// Paws are given in lab stage points; the pose keeps them in the dog's own units.
void pawR(Pose& p, float x, float y)
{
    p.pawRX = x;
    p.pawRY = y - float(dogDY);
}
void pawL(Pose& p, float x, float y)
{
    p.pawLX = x;
    p.pawLY = y - float(dogDY);
}

// The dog at the bench: coat on, goggles up, paws resting on the bench beside the notebook.
constexpr float kRestRX = 153, kRestLX = 200, kRestY = 346;

Pose restPose()
{
    Pose p;
    p.coat = 1;
    p.goggles = 1;
    pawR(p, kRestRX, kRestY);
    pawL(p, kRestLX, kRestY);
    p.lookY = 0.25f;
    p.smile = 0.7f;
    return p;
}

// A pose track: key poses at times 0..1, eased in between.
struct Key {
    float t;
    Pose p;
};

Pose track(const std::vector<Key>& keys, float t)
{
    if (t <= keys.front().t)
        return keys.front().p;
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (t <= keys[i + 1].t)
            return blend(keys[i].p, keys[i + 1].p, smooth((t - keys[i].t) / (keys[i + 1].t - keys[i].t)));
    return keys.back().p;
}

LabFrame frameWith(const Pose& dog)
{
    LabFrame f = lab::restFrame();
    f.dog = dog;
    return f;
}

// ---------------------------------------------------------------------------------------------- idle

std::vector<LabFrame> blink()
{
    std::vector<LabFrame> v;
    for (float o : {1.0f, 0.45f, 0.0f, 0.0f, 0.5f, 1.0f})
        v.push_back(frameWith(with(restPose(), [o](Pose& p) { p.eyeOpen = o; })));
    return v;
}

std::vector<LabFrame> whistle()
{
    // 0..3 purse the lips; 4..38 whistle to a beat of 7 frames, so that 38 runs on into 4 and 35 into the
    // last three frames; 39..41 back to rest.
    Pose pursed = with(restPose(), [](Pose& p) {
        p.mouthRound = 1;
        p.cheeks = 0.3f;
        p.brow = 0.4f;
        p.lookX = -0.5f;
        p.lookY = -0.6f;
        p.headRot = -0.05f;
    });
    auto beat = [&](int i) {
        float ph = float(i - 4) * 2 * kPi / 7;
        return with(pursed, [ph, i](Pose& p) {
            p.headRot = -0.05f + 0.07f * std::sin(ph);
            p.headY = 2 * std::sin(2 * ph);
            p.lookX = -0.5f + 0.35f * std::sin(ph);
            p.tail = std::sin(ph);
            p.pawRY -= 7 * std::max(0.0f, std::sin(ph));
            p.earLiftL = 0.15f + 0.15f * std::sin(ph + 1);
            (void)i;
        });
    };
    std::vector<LabFrame> v;
    for (int i = 0; i < 42; ++i) {
        LabFrame f = lab::restFrame();
        if (i < 4)
            f.dog = blend(restPose(), pursed, smooth(i / 3.0f));
        else if (i <= 38)
            f.dog = beat(i);
        else
            f.dog = blend(beat(36), restPose(), smooth((i - 38) / 3.0f));
        if (i >= 4 && i <= 39)
            f.notes = float((i - 4) % 7) / 7.0f;
        v.push_back(f);
    }
    return v;
}

std::vector<LabFrame> poke()
{
    // 0..1 a start, 2..8 a giggle that loops (a period of 7 frames), 9..11 calm again.
    Pose startled = with(restPose(), [](Pose& p) {
        p.brow = 1;
        p.exclaim = 1;
        p.mouthRound = 1;
        p.earLiftR = p.earLiftL = 0.7f;
        p.lookY = -0.2f;
        p.bodyDY = -3;
    });
    auto giggle = [](int i) {
        float ph = float(i - 2) * 2 * kPi / 7;
        return with(restPose(), [ph, i](Pose& p) {
            p.happyEyes = 1;
            p.smile = 1;
            p.mouthOpen = 0.55f + 0.25f * std::sin(ph);
            p.bodyRot = 0.05f * std::sin(ph);
            p.headRot = -0.08f * std::sin(ph);
            p.headX = 3 * std::sin(ph);
            p.cheeks = 0.5f;
            p.giggle = float(i) * 0.5f;
            p.earLiftR = p.earLiftL = 0.3f + 0.2f * std::sin(ph);
            pawR(p, 140 + 8 * std::cos(ph), 300 + 10 * std::sin(ph));
            pawL(p, 190 - 8 * std::cos(ph), 300 - 10 * std::sin(ph));
        });
    };
    std::vector<LabFrame> v;
    v.push_back(frameWith(startled));
    v.push_back(frameWith(blend(startled, giggle(2), 0.6f)));
    for (int i = 2; i <= 8; ++i)
        v.push_back(frameWith(giggle(i)));
    Pose calm = with(restPose(), [](Pose& p) {
        p.happyEyes = 1;
        p.smile = 1;
        p.cheeks = 0.5f;
        p.hearts = 0.3f;
    });
    v.push_back(frameWith(blend(giggle(9), calm, 0.5f)));
    v.push_back(frameWith(calm));
    v.push_back(frameWith(with(restPose(), [](Pose& p) { p.smile = 0.9f; })));
    return v;
}

// ---------------------------------------------------------------------------------------------- pouring

// Poses of one pour, shared by the pours and the mixes. The left paw holds the tube by its rim.
constexpr float kReadyX = 214, kReadyY = 196; // tube held up to look at: well above the flask
Pose readyPose(float excitement = 0)
{
    return with(restPose(), [excitement](Pose& p) {
        pawL(p, kReadyX, kReadyY);
        p.lookX = 0.55f;
        p.lookY = -0.35f;
        p.brow = 0.5f + 0.5f * excitement;
        p.smile = 0.8f + 0.2f * excitement;
        p.earLiftL = 0.2f + 0.5f * excitement;
        p.earLiftR = 0.4f * excitement;
    });
}
Pose tiltPose(float x, float y)
{
    return with(restPose(), [x, y](Pose& p) {
        pawL(p, x, y);
        p.lookX = 0.9f;
        p.lookY = 0.7f;
        p.brow = 0.6f;
        p.headRot = 0.06f;
        p.tongue = 0.35f;
        p.smile = 0.9f;
    });
}

std::vector<LabFrame> pour(int c)
{
    const float tx = float(lab::tubeX(c));
    const unsigned color = lab::tubeColors[size_t(c)];
    auto lookAtRack = [tx](Pose& p) {
        p.lookX = std::clamp((tx - 160) / 90, -1.0f, 1.0f);
        p.lookY = 0.75f;
    };
    std::vector<LabFrame> v(lab::kPourFrames, lab::restFrame());
    auto dog = [&](int i, const std::function<void(Pose&)>& f) { v[size_t(i)].dog = with(restPose(), f); };
    dog(0, lookAtRack);
    dog(1, [&](Pose& p) {
        lookAtRack(p);
        pawR(p, tx + 16, 250);
        p.brow = 0.4f;
    });
    dog(2, [&](Pose& p) {
        lookAtRack(p);
        pawR(p, tx + 5, 259);
        p.brow = 0.4f;
    });
    dog(3, [&](Pose& p) {
        lookAtRack(p);
        pawR(p, tx, 267);
        p.tongue = 0.3f;
    });
    dog(4, [&](Pose& p) {
        lookAtRack(p);
        pawR(p, tx + 6, 242);
        p.smile = 0.9f;
    });
    dog(5, [&](Pose& p) {
        pawR(p, 146, 214);
        pawL(p, 184, 250);
        p.lookX = -0.2f;
        p.lookY = 0.2f;
    });
    dog(6, [&](Pose& p) {
        pawR(p, 150, 224);
        pawL(p, 170, 210);
        p.lookY = 0.1f;
    });
    v[7].dog = v[8].dog = readyPose();
    v[9].dog = tiltPose(226, 242);
    v[10].dog = v[11].dog = tiltPose(lab::flaskX - 2, 270);
    v[12].dog = tiltPose(230, 250);
    v[13].dog = readyPose();
    dog(14, [&](Pose& p) {
        pawL(p, 176, 212);
        pawR(p, 150, 226);
        p.lookY = 0.1f;
    });
    dog(15, [&](Pose& p) {
        pawR(p, 156, 210);
        pawL(p, 190, 262);
        p.lookX = -0.3f;
    });
    dog(16, [&](Pose& p) {
        lookAtRack(p);
        pawR(p, tx + 8, 236);
    });
    dog(17, [&](Pose& p) {
        lookAtRack(p);
        pawR(p, tx, 261);
    });
    dog(18, [&](Pose& p) {
        lookAtRack(p);
        pawR(p, tx, 267);
    });
    dog(19, [&](Pose& p) {
        lookAtRack(p);
        pawR(p, tx + 12, 252);
    });
    dog(20, [&](Pose& p) {
        pawR(p, 140, 300);
        p.smile = 1;
        p.lookX = 0.5f;
        p.lookY = 0.5f;
    });
    dog(21, [&](Pose& p) {
        p.happyEyes = 1;
        p.smile = 1;
        p.tail = 0.8f;
    });
    dog(22, [&](Pose& p) {
        p.smile = 0.9f;
        p.tail = -0.4f;
    });
    // 23: exactly the still image's pose.

    const float tilt[] = {0, 0.9f, 2.05f, 2.2f, 1.0f, 0};
    const float left[] = {1, 1, 0.6f, 0.15f, 0, 0};
    const float level[] = {0, 0, 0.14f, 0.32f, lab::kPourLevel, lab::kPourLevel};
    for (int i = 0; i < lab::kPourFrames; ++i) {
        LabFrame& f = v[size_t(i)];
        f.heldColor = color;
        f.flask.color = color;
        bool out = i >= 4 && i <= 17;
        f.slotFill[size_t(c)] = out ? -1.0f : (i < 4 ? 1.0f : 0.0f);
        if (out) {
            f.held = c;
            f.heldLeft = i >= 6 && i <= 14;
            int k = std::clamp(i - 8, 0, 5);
            f.heldTilt = i >= 8 && i <= 13 ? tilt[k] : 0;
            f.heldFill = i < 9 ? 1 : left[k];
            f.flask.level = i < 9 ? 0 : level[k];
            f.stream = (i == 10 || i == 11) ? 1.0f : i == 12 ? 0.25f : 0;
        } else {
            f.flask.level = i < 4 ? 0 : lab::kPourLevel;
        }
    }
    return v;
}

std::vector<LabFrame> mix(int first, int second)
{
    const lab::Mix& m = lab::mixOf(first, second);
    const unsigned from = lab::tubeColors[size_t(first)], add = lab::tubeColors[size_t(second)];
    std::vector<LabFrame> v(lab::kMixFrames, lab::restFrame());
    for (int i = 0; i < lab::kMixFrames; ++i) {
        LabFrame& f = v[size_t(i)];
        f.slotFill[size_t(first)] = 0;
        f.slotFill[size_t(second)] = -1;
        f.held = second;
        f.heldLeft = true;
        f.heldColor = add;
        f.flask.level = lab::kPourLevel;
        f.flask.color = from;
        if (i == 0) {
            f.dog = readyPose();
        } else if (i == 1) {
            f.dog = tiltPose(226, 242);
            f.heldTilt = 0.9f;
        } else if (i <= 9) {
            // Pouring: the flask fills and its colour turns to the mix.
            float a = (i - 2) / 7.0f;
            f.dog = tiltPose(float(lab::flaskX) - 2, 270);
            f.dog.tongue = 0.35f + 0.15f * std::sin(i * 1.3f);
            f.heldTilt = 2.05f + 0.15f * std::min(1.0f, a * 3);
            f.heldFill = 0.75f * (1 - a);
            f.stream = 1;
            f.flask.level = lab::kPourLevel + (lab::kMixLevel - lab::kPourLevel) * a;
            f.flask.color = draw::mixColor(from, m.color, smooth(a));
            f.flask.swirl = a;
        } else if (i == 10) {
            f.dog = tiltPose(230, 250);
            f.heldTilt = 1.0f;
            f.heldFill = 0;
            f.stream = 0.25f;
        } else {
            // The mix fizzes while he watches, then settles.
            float e = i <= 20 ? std::sin((i - 10) / 10.0f * kPi) : 0;
            f.dog = readyPose(e);
            f.dog.tail = e * std::sin(i * 1.7f);
            f.dog.lookX = 0.85f;
            f.dog.lookY = 0.55f;
            f.heldFill = 0;
            f.flask.fizz = i <= 21 ? (i - 10) / 10.0f : -1;
        }
        if (i >= 10) {
            f.flask.level = lab::kMixLevel;
            f.flask.color = m.color;
        }
    }
    // The last frame is the pose the pour carries on from.
    v.back().dog = readyPose();
    return v;
}

// ---------------------------------------------------------------------------------------------- experiments

std::vector<LabFrame> experiment(const lab::Mix& m)
{
    Pose rest = restPose();
    Pose lookFlask = with(rest, [](Pose& p) {
        p.lookX = 1;
        p.lookY = 0.6f;
        p.brow = 0.5f;
    });
    std::vector<Key> keys;
    switch (m.experiment) {
    case lab::Smoke:
        keys = {{0, lookFlask},
            {0.12f,
                with(lookFlask,
                    [](Pose& p) {
                        p.headX = 8;
                        p.headRot = 0.1f;
                        p.brow = 0.8f;
                    })},
            {0.3f,
                with(rest,
                    [](Pose& p) {
                        p.lookX = 0.4f;
                        p.lookY = -0.9f;
                        p.brow = 1;
                        p.earLiftR = p.earLiftL = 0.5f;
                        p.mouthOpen = 0.3f;
                    })},
            {0.4f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        p.mouthRound = 1;
                        pawR(p, 118, 176);
                        p.cheeks = 0.6f;
                    })},
            {0.5f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        p.mouthRound = 1;
                        pawR(p, 96, 190);
                        p.headRot = 0.08f;
                    })},
            {0.6f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        p.mouthOpen = 0.4f;
                        pawR(p, 122, 170);
                        p.headRot = -0.05f;
                    })},
            {0.72f,
                with(rest,
                    [](Pose& p) {
                        p.eyeOpen = 0.6f;
                        p.smile = 0.3f;
                        p.sweat = 1;
                    })},
            {0.86f,
                with(rest,
                    [](Pose& p) {
                        p.happyEyes = 1;
                        p.smile = 1;
                        p.sweat = 2;
                    })},
            {1, rest}};
        break;
    case lab::Gasoline:
        keys = {{0, lookFlask},
            {0.1f,
                with(lookFlask,
                    [](Pose& p) {
                        p.headX = 6;
                        p.earLiftR = 0.2f;
                    })},
            {0.17f,
                with(rest,
                    [](Pose& p) {
                        p.bodyDY = -6;
                        p.headX = -10;
                        p.headRot = -0.2f;
                        p.brow = 1;
                        p.mouthOpen = 0.7f;
                        p.earLiftR = p.earLiftL = 1;
                        p.exclaim = 1;
                        pawR(p, 100, 262);
                        pawL(p, 206, 250);
                    })},
            {0.3f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        p.sweat = 1;
                        pawR(p, 132, 198);
                        pawL(p, 188, 198);
                        p.headRot = -0.15f;
                        p.mouthOpen = 0.2f;
                        p.smile = -0.6f;
                    })},
            {0.55f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        p.sweat = 2;
                        pawR(p, 130, 196);
                        pawL(p, 190, 196);
                        p.headRot = -0.12f;
                        p.smile = -0.6f;
                    })},
            {0.64f,
                with(rest,
                    [](Pose& p) {
                        p.soot = 1;
                        p.brow = 0.8f;
                        p.smile = -0.3f;
                    })},
            {0.72f,
                with(rest,
                    [](Pose& p) {
                        p.soot = 1;
                        p.mouthRound = 1;
                        p.eyeOpen = 0.6f;
                    })},
            {0.8f,
                with(rest,
                    [](Pose& p) {
                        p.soot = 0.6f;
                        pawR(p, 148, 176);
                        p.squint = 1;
                    })},
            {0.9f,
                with(rest,
                    [](Pose& p) {
                        p.smile = 0.9f;
                        p.happyEyes = 1;
                    })},
            {1, rest}};
        break;
    case lab::Dragon:
        keys = {{0, lookFlask},
            {0.1f,
                with(lookFlask,
                    [](Pose& p) {
                        p.headX = 8;
                        p.brow = 0.7f;
                    })},
            {0.3f,
                with(rest,
                    [](Pose& p) {
                        p.lookX = 1;
                        p.lookY = 0.2f;
                        p.brow = 1;
                        p.mouthOpen = 0.5f;
                        p.earLiftR = p.earLiftL = 0.6f;
                    })},
            {0.42f,
                with(rest,
                    [](Pose& p) {
                        p.happyEyes = 1;
                        p.smile = 1;
                        p.hearts = 0.6f;
                        p.tail = 1;
                    })},
            {0.55f,
                with(rest,
                    [](Pose& p) {
                        p.lookX = 0.4f;
                        p.lookY = -0.9f;
                        p.headRot = 0.08f;
                        p.smile = 1;
                        p.hearts = 1.2f;
                    })},
            {0.62f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        p.headY = 6;
                        p.earLiftR = p.earLiftL = 0.8f;
                        p.mouthOpen = 0.3f;
                        p.exclaim = 1;
                    })},
            {0.72f,
                with(rest,
                    [](Pose& p) {
                        p.happyEyes = 1;
                        p.mouthOpen = 0.6f;
                        p.lookX = -0.5f;
                        p.lookY = -1;
                    })},
            {0.82f,
                with(rest,
                    [](Pose& p) {
                        pawR(p, 88, 196);
                        p.lookX = -1;
                        p.lookY = -1;
                        p.smile = 1;
                        p.headRot = -0.1f;
                    })},
            {0.9f,
                with(rest,
                    [](Pose& p) {
                        pawR(p, 100, 178);
                        p.lookX = -1;
                        p.lookY = -1;
                        p.smile = 1;
                        p.headRot = -0.1f;
                    })},
            {1, rest}};
        break;
    case lab::Implode:
        keys = {{0, lookFlask},
            {0.1f,
                with(lookFlask,
                    [](Pose& p) {
                        p.brow = 1;
                        p.lookY = 0.5f;
                    })},
            {0.22f,
                with(rest,
                    [](Pose& p) {
                        p.bodyRot = 0.08f;
                        p.headX = 10;
                        p.headRot = 0.15f;
                        p.earSwing = -1.4f;
                        p.earLiftL = 0.8f;
                        p.brow = 1;
                        p.mouthRound = 1;
                        p.lookX = 1;
                        p.lookY = 0.6f;
                    })},
            {0.38f,
                with(rest,
                    [](Pose& p) {
                        p.bodyRot = 0.1f;
                        p.headX = 12;
                        p.headRot = 0.18f;
                        p.earSwing = -1.8f;
                        p.earLiftL = 1;
                        p.squint = 1;
                        p.mouthRound = 1;
                    })},
            {0.44f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        p.headRot = -0.05f;
                        p.exclaim = 1;
                    })},
            {0.52f,
                with(rest,
                    [](Pose& p) {
                        p.dizzy = 1;
                        p.stars = 0.2f;
                    })},
            {0.66f,
                with(rest,
                    [](Pose& p) {
                        p.dizzy = 1;
                        p.stars = 0.8f;
                        p.headRot = 0.06f;
                    })},
            {0.76f,
                with(rest,
                    [](Pose& p) {
                        p.eyeOpen = 0.6f;
                        p.smile = 0.3f;
                    })},
            {0.88f, with(rest, [](Pose& p) { p.smile = 1; })}, {1, rest}};
        break;
    case lab::Sparks:
        keys = {{0, lookFlask},
            {0.08f,
                with(rest,
                    [](Pose& p) {
                        p.exclaim = 1;
                        p.earLiftR = p.earLiftL = 0.8f;
                        p.brow = 1;
                        p.mouthRound = 1;
                    })},
            {0.18f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        pawR(p, 98, 166);
                        pawL(p, 222, 166);
                        p.smile = -0.3f;
                    })},
            {0.34f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        pawR(p, 98, 166);
                        pawL(p, 222, 166);
                        p.smile = -0.2f;
                    })},
            {0.45f,
                with(rest,
                    [](Pose& p) {
                        p.lookY = -0.6f;
                        p.smile = 0.8f;
                        pawR(p, 110, 230);
                        pawL(p, 210, 230);
                    })},
            {0.58f,
                with(rest,
                    [](Pose& p) {
                        p.happyEyes = 1;
                        p.smile = 1;
                        p.mouthOpen = 0.4f;
                        pawR(p, 150, 236);
                        pawL(p, 170, 236);
                        p.tail = 1;
                    })},
            {0.74f,
                with(rest,
                    [](Pose& p) {
                        p.happyEyes = 1;
                        p.smile = 1;
                        p.mouthOpen = 0.5f;
                        pawR(p, 150, 232);
                        pawL(p, 170, 232);
                        p.tail = -1;
                    })},
            {0.86f, with(rest, [](Pose& p) { p.smile = 1; })}, {1, rest}};
        break;
    case lab::Explosion:
        keys = {{0, lookFlask},
            {0.06f,
                with(lookFlask,
                    [](Pose& p) {
                        p.brow = 1;
                        p.sweat = 1;
                        p.earLiftR = p.earLiftL = 0.6f;
                    })},
            {0.12f,
                with(rest,
                    [](Pose& p) {
                        p.squint = 1;
                        pawR(p, 122, 204);
                        pawL(p, 200, 204);
                        p.headY = 6;
                    })},
            {0.2f,
                with(rest,
                    [](Pose& p) {
                        p.bodyRot = -0.08f;
                        p.headRot = -0.3f;
                        p.headY = -6;
                        p.earLiftR = p.earLiftL = 1;
                        p.earSwing = 1.5f;
                        p.dizzy = 1;
                        p.mouthOpen = 0.5f;
                        p.soot = 1;
                        pawR(p, 86, 248);
                        pawL(p, 238, 244);
                    })},
            {0.36f,
                with(rest,
                    [](Pose& p) {
                        p.dizzy = 1;
                        p.soot = 1;
                        p.stars = 0.5f;
                    })},
            {0.5f,
                with(rest,
                    [](Pose& p) {
                        p.soot = 1;
                        p.mouthRound = 1;
                        p.eyeOpen = 0.6f;
                        p.stars = 1;
                    })},
            {0.62f,
                with(rest,
                    [](Pose& p) {
                        p.soot = 1;
                        p.lookX = 1;
                        p.lookY = 0.6f;
                        p.brow = 0.9f;
                    })},
            {0.76f,
                with(rest,
                    [](Pose& p) {
                        p.soot = 0.7f;
                        pawR(p, 148, 176);
                        p.squint = 1;
                    })},
            {0.88f,
                with(rest,
                    [](Pose& p) {
                        p.smile = 0.9f;
                        p.happyEyes = 1;
                    })},
            {1, rest}};
        break;
    }

    std::vector<LabFrame> v;
    for (int i = 0; i < lab::kExperimentFrames; ++i) {
        float t = i / float(lab::kExperimentFrames - 1);
        LabFrame f = lab::restFrame();
        f.dog = track(keys, t);
        f.experiment = m.experiment;
        f.phase = t;
        f.frame = i;
        // The two tubes used are empty until the end, when they fill again with a sparkle.
        float refill = ramp(t, 0.86f, 1.0f);
        f.slotFill[size_t(m.a)] = f.slotFill[size_t(m.b)] = refill;
        f.refill = t >= 0.83f && t < 1 ? refill : -1;
        f.flask.color = m.color;
        FlaskState& s = f.flask;
        switch (m.experiment) {
        case lab::Smoke:
            s.level = lab::kMixLevel * (1 - ramp(t, 0.15f, 0.55f));
            s.fizz = t < 0.5f ? t : -1;
            break;
        case lab::Gasoline:
            s.level = lab::kMixLevel * (1 - ramp(t, 0.15f, 0.6f));
            s.shake = t > 0.08f && t < 0.17f ? 1.5f * std::sin(i * 2.5f) : 0;
            break;
        case lab::Dragon:
            s.level = lab::kMixLevel * (1 - ramp(t, 0.1f, 0.3f));
            s.fizz = t < 0.3f ? t : -1;
            break;
        case lab::Implode:
            s.level = t < 0.4f ? lab::kMixLevel : 0;
            s.swirl = t < 0.4f ? t : -1;
            s.scale = t < 0.4f ? 1 - 0.95f * smooth(ramp(t, 0.16f, 0.4f))
                : t < 0.56f    ? 1.15f * smooth(ramp(t, 0.46f, 0.56f))
                               : 1.15f - 0.15f * ramp(t, 0.56f, 0.62f);
            s.alpha = t >= 0.4f && t < 0.46f ? 0 : 1;
            break;
        case lab::Sparks:
            s.level = lab::kMixLevel * (1 - ramp(t, 0.1f, 0.7f));
            s.fizz = t < 0.7f ? t : -1;
            break;
        case lab::Explosion:
            s.level = t < 0.15f ? lab::kMixLevel : 0;
            s.fizz = t < 0.15f ? t * 3 : -1;
            s.shake = t < 0.15f ? 2.5f * std::sin(i * 3.1f) * ramp(t, 0, 0.12f) : 0;
            s.scale = t < 0.15f ? 1 + 0.12f * ramp(t, 0.02f, 0.14f) : 1;
            s.alpha = t >= 0.15f && t < 0.7f ? 0 : ramp(t, 0.7f, 0.74f) + (t < 0.15f ? 1 : 0);
            break;
        }
        v.push_back(f);
    }
    v.back() = lab::restFrame();
    return v;
}

} // namespace

namespace lab {

LabFrame restFrame()
{
    LabFrame f;
    f.dog = restPose();
    return f;
}

} // namespace lab

std::vector<LabFolder> labFolders()
{
    std::vector<LabFolder> all = {
        {"lab_default", {lab::restFrame()}, 1},
        {"lab_blink", blink(), 1},
        {"lab_whistle", whistle(), 42},
        {"lab_poke", poke(), 9},
    };
    for (int c = 0; c < 4; ++c)
        all.push_back({std::string("lab_tube_") + lab::colorNames[size_t(c)], pour(c), lab::kPourFrames});
    // "lab_flask_<second>_<first>", in the scene's order of mixing indexes.
    for (int first = 0; first < 4; ++first)
        for (int second = 0; second < 4; ++second)
            if (second != first)
                all.push_back(
                    {std::string("lab_flask_") + lab::colorNames[size_t(second)] + "_" + lab::colorNames[size_t(first)],
                        mix(first, second), lab::kMixFrames});
    // The experiments in the scene's order: smoke, gasoline, dragon, implode, sparks, explosion.
    for (lab::Experiment e : {lab::Smoke, lab::Gasoline, lab::Dragon, lab::Implode, lab::Sparks, lab::Explosion})
        for (const lab::Mix& m : lab::mixes)
            if (m.experiment == e)
                all.push_back({m.folder, experiment(m), 1});
    return all;
}
