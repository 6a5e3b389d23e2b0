/*
 * Generates the character's animation clips from code. Three base poses (normal, reading, phone)
 * are copied and changed with with(). Each clip is then built frame by frame, or through Seq,
 * which appends eased blends toward key poses, holds and single frames, and afterwards patches
 * ranges of finished frames with each(). Frame indices are absolute positions within a clip, so
 * adding or removing a frame shifts every later each() range and every frame number named in the
 * comments. characterFolders runs every builder and pairs each clip with a name and an integer;
 * for bottle and can that integer equals the number of frames up to and including the last frame
 * their comments name.
 */
#include "Animations.h"

#include <cmath>
#include <functional>

namespace {

// Pi to float precision; wriggle and snoring use it to turn frame counts into sine phases.
constexpr float kPi = 3.14159265f;

// Each easing curve maps progress t in [0,1] to a blend weight, and all three give 0 at 0 and 1 at
// 1. smooth is 3t² − 2t³, slow at both ends: t=0.25 gives 0.15625 and t=0.5 gives 0.5.
float smooth(float t) { return t * t * (3 - 2 * t); }
// Equal steps, so newspaperTurn's eight-frame turn advances the weight by 0.125 per frame.
float linear(float t) { return t; }
// Starts fast and settles: t=0.5 gives 0.75. pokeLeg uses it with n=1, where only t=1 is
// evaluated, so the weight is 1.
float easeOut(float t) { return 1 - (1 - t) * (1 - t); }

// Builds a frame list from key poses: to() appends n frames that end on the key pose.
class Seq {
public:
    // The sequence always holds at least the start pose, so back() in to(), hold() and last()
    // always has a frame to read. Frame 0 of every Seq clip is this start pose.
    explicit Seq(const Pose& start) { frames_.push_back(start); }
    Seq& to(const Pose& key, int n, float (*ease)(float) = smooth)
    {
        // The start is copied before the loop because push_back can reallocate frames_, which
        // would invalidate a reference to back(). Every step also blends from this same start
        // rather than from the step before it.
        Pose from = frames_.back();
        // i runs from 1 to n, so the start pose is not repeated and the weights are ease(1/n) up
        // to ease(1). With n=4 and smooth the weights are 0.15625, 0.5, 0.84375 and 1. An n of 0
        // or less appends nothing.
        for (int i = 1; i <= n; ++i)
            frames_.push_back(blend(from, key, ease(float(i) / n)));
        return *this;
    }
    // The pose is appended as it is, with no blending, so it gives a hard cut from the previous
    // frame.
    Seq& add(const Pose& p)
    {
        frames_.push_back(p);
        return *this;
    }
    // Appends n copies of the current last frame. A later each() that changes the original frame
    // does not reach these copies.
    Seq& hold(int n)
    {
        for (int i = 0; i < n; ++i)
            frames_.push_back(frames_.back());
        return *this;
    }
    // Applies a change to frames [from, to] with their index relative to from.
    Seq& each(int from, int to, const std::function<void(Pose&, int)>& f)
    {
        // The bound i < size skips indices that are not built yet, so each is called once the
        // frames exist. f receives the offset i - from, so the first frame it touches sees 0.
        // Because it runs after to() and hold(), it overwrites the values those calls produced on
        // the listed frames.
        for (int i = from; i <= to && i < int(frames_.size()); ++i)
            f(frames_[i], i - from);
        return *this;
    }
    int size() const { return int(frames_.size()); }
    // The reference points into frames_ and becomes invalid on the next append, so copy the pose
    // before adding frames, as bottle does.
    const Pose& last() const { return frames_.back(); }
    // Returns a copy of the frames, so the Seq can still be extended afterwards.
    std::vector<Pose> done() { return frames_; }

private:
    std::vector<Pose> frames_;
};

// p is taken by value, so f edits a fresh copy and the caller's pose stays unchanged. This lets a
// clip derive a variant of a pose in one expression.
Pose with(Pose p, const std::function<void(Pose&)>& f)
{
    f(p);
    return p;
}

// Chatter: the mouth opening of a talking frame.
float chatter(int i, float base = 0.45f)
{
    // A fixed twelve-entry pattern indexed by i % 12, so the mouth pattern repeats every 12
    // frames. The result is base * 1.6 * k: i=3 with the default base 0.45 gives 0.72 * 0.9 =
    // 0.648. The largest entry, 0.9, caps the result at 1.44 * base.
    static const float k[] = {0.2f, 0.7f, 0.35f, 0.9f, 0.1f, 0.6f, 0.8f, 0.25f, 0.55f, 0.05f, 0.75f, 0.4f};
    return base * 1.6f * k[i % 12];
}

// Paws holding the handset in the phone pose.
constexpr float kPhonePawX = 214, kPhonePawY = 184;
// Where the paw reaches to pick things up beside the chair.
constexpr float kReachX = 268, kReachY = 318;

} // namespace

// The resting pose is a value-initialised Pose, and every other pose and clip is an edit on top of
// Pose's defaults.
Pose normalPose() { return Pose{}; }

Pose readingPose()
{
    // Both paws are placed from stage::readingPaper. The right paw sits 5 units inside its left
    // edge and the left paw 5 units inside its right edge, both at 8 less than the vertical
    // middle, so moving that rectangle moves the paws with it.
    Pose p;
    p.paper = 1;
    p.paperOpen = 1;
    const Rect& r = stage::readingPaper;
    p.pawRX = float(r.x + 5);
    p.pawLX = float(r.x + r.w - 5);
    p.pawRY = p.pawLY = float(r.y + r.h / 2 - 8);
    p.headY = 4;
    p.lookY = 0.35f;
    p.lookX = -0.2f;
    p.smile = 0.3f;
    return p;
}

Pose phonePose()
{
    // The left paw goes to the fixed handset point kPhonePawX/kPhonePawY. phoneTalk, phoneAnswer,
    // phoneDrop and the phone frames of default and listen all derive from this pose.
    Pose p;
    p.handset = 1;
    p.pawLX = kPhonePawX;
    p.pawLY = kPhonePawY;
    p.earLiftL = 0.55f;
    p.headRot = 0.06f;
    p.lookX = -0.3f;
    p.lookY = -0.1f;
    p.smile = 0.7f;
    p.brow = 0.3f;
    return p;
}

namespace {

using Frames = std::vector<Pose>;

Frames blink(const Pose& base)
{
    // Six frames that begin and end fully open, with two fully closed frames in the middle. Only
    // eyeOpen differs from base.
    Frames f;
    for (float o : {1.0f, 0.45f, 0.0f, 0.0f, 0.5f, 1.0f}) {
        Pose p = base;
        p.eyeOpen = o;
        f.push_back(p);
    }
    return f;
}

Frames talk()
{
    // 16 frames, with t stepping by 1/15 from 0 to 1 and every field moving linearly in t. Frame 0
    // has the mouth at 0 and smile 0.6; frame 15 has the mouth at 1, brow 0.35, headY -2.5 and
    // smile 0.3.
    Frames f;
    for (int i = 0; i <= 15; ++i) {
        Pose p = normalPose();
        float t = i / 15.0f;
        p.mouthOpen = t;
        p.brow = 0.35f * t;
        p.headY = -2.5f * t;
        p.earLiftR = p.earLiftL = 0.12f * t;
        p.smile = 0.6f - 0.3f * t;
        f.push_back(p);
    }
    return f;
}

Frames listen()
{
    // One listening frame for each base pose, derived from the reading, normal and phone poses in
    // that order. The folder stores exactly these three frames.
    Pose reading = with(readingPose(), [](Pose& p) {
        p.pawRY = p.pawLY = 250;
        p.headY = 2;
        p.lookX = 0;
        p.lookY = 0;
        p.brow = 0.6f;
        p.earLiftR = 0.6f;
        p.smile = 0.1f;
        p.headRot = -0.08f;
    });
    Pose normal = with(normalPose(), [](Pose& p) {
        p.headRot = -0.16f;
        p.earLiftR = 0.75f;
        p.brow = 0.7f;
        p.lookX = 0.35f;
        p.lookY = -0.2f;
        p.pawRX = 96;
        p.pawRY = 176;
        p.smile = 0.3f;
        p.tail = 0.5f;
    });
    Pose phone = with(phonePose(), [](Pose& p) {
        p.brow = 0.8f;
        p.lookX = 0.6f;
        p.lookY = -0.6f;
        p.smile = 0.1f;
        p.earLiftR = 0.5f;
        p.headRot = 0.12f;
    });
    return {reading, normal, phone};
}

Frames pictureSwing(const Pose& base, bool reading)
{
    // One frame per angle band of the swing table; frame 12 is the picture at rest.
    static const float angles[25] = {-72, -60, -50, -40, -30, -20, -13, -8, -5, -3.5f, -2, -1, 0, 1, 2.5f, 4, 7, 12, 20,
        30, 40, 50, 60, 70, 75};
    // 25 angles from -72 to 75, one frame each. lookX follows the angle as 0.75 + angle/75 * 0.25,
    // so -72 gives 0.51 and 75 gives 1.0. The reading variant keeps the tail at 0; otherwise the
    // tail follows angle/75.
    Frames f;
    for (int i = 0; i < 25; ++i) {
        Pose p = base;
        p.picAngle = angles[i];
        p.lookX = 0.75f + angles[i] / 75.0f * 0.25f;
        p.lookY = -0.95f;
        p.brow = 0.5f;
        p.headRot = reading ? 0.05f : 0.1f;
        p.smile = reading ? 0.2f : 0.8f;
        p.tail = reading ? 0 : angles[i] / 75.0f;
        f.push_back(p);
    }
    return f;
}

// Rings in two bursts, like an old bell telephone.
float ringAt(int i)
{
    // Silent on frame 0, on frames 9..11 and from frame 19 on, so the two bursts are frames 1..8
    // and 12..18. The level grows with i instead of cycling: frame 1 gives 0.47 and frame 18 gives
    // 6.76.
    if (i < 1 || (i >= 9 && i < 12) || i >= 19)
        return 0;
    return 0.1f + i * 0.37f;
}

Frames phoneRing()
{
    // Frame 0 is normal, frames 1..3 turn to alert, 4..16 hold alert, and 17..19 return to a
    // near-normal pose. That makes 20 frames, so each(0, 19) below covers the whole clip.
    Seq s(normalPose());
    Pose alert = with(normalPose(), [](Pose& p) {
        p.earLiftR = p.earLiftL = 0.6f;
        p.lookX = 1;
        p.lookY = 0.4f;
        p.headRot = 0.12f;
        p.brow = 0.8f;
        p.smile = 0.9f;
    });
    s.to(alert, 3).hold(13).to(with(normalPose(),
                                   [](Pose& p) {
                                       p.lookX = 0.5f;
                                       p.smile = 0.9f;
                                   }),
        3);
    // Runs after all frames exist and sets ring, exclaim and tail on every frame. exclaim is on
    // for frames 2..5, and the tail follows sin(1.3 i) * 0.8.
    s.each(0, 19, [](Pose& p, int i) {
        p.ring = ringAt(i);
        p.exclaim = (i >= 2 && i <= 5) ? 1.0f : 0.0f;
        p.tail = std::sin(i * 1.3f) * 0.8f;
    });
    return s.done();
}

Frames phoneRingNewspaper()
{
    // Uses the same 20-frame layout as phoneRing, starting and ending on readingPose, so the ring
    // bursts land on the same frames.
    Seq s(readingPose());
    Pose peek = with(readingPose(), [](Pose& p) {
        p.lookX = 1;
        p.lookY = 0.1f;
        p.earLiftL = 0.6f;
        p.brow = 0.6f;
        p.pawRY = p.pawLY = 240;
    });
    s.to(peek, 3).hold(13).to(readingPose(), 3);
    s.each(0, 19, [](Pose& p, int i) {
        p.ring = ringAt(i);
        // The paper shakes only on odd frames inside a burst: 1, 3, 5, 7, 13, 15 and 17.
        p.paperShake = (p.ring > 0 && i % 2) ? 1.0f : 0.0f;
        p.exclaim = (i >= 3 && i <= 5) ? 1.0f : 0.0f;
    });
    return s.done();
}

Frames phoneAnswer()
{
    // reach is where the left paw goes to lift the handset. picked is that same pose with the
    // handset set.
    Pose reach = with(normalPose(), [](Pose& p) {
        p.pawLX = 296;
        p.pawLY = 276;
        p.bodyRot = 0.1f;
        p.lookX = 1;
        p.lookY = 0.5f;
        p.headRot = 0.1f;
        p.smile = 0.9f;
    });
    // Frame 0 is normal, 1..5 reach, 6 picks up the handset, 7..10 move to the phone pose, 11..13
    // are the three mouth shapes of hello, and 14 settles into phonePose: 15 frames in all.
    Seq s(normalPose());
    s.to(reach, 5);
    Pose picked = with(reach, [](Pose& p) {
        p.handset = 1;
        p.pawLY = 268;
    });
    s.add(picked);
    s.to(with(phonePose(), [](Pose& p) { p.smile = 0.9f; }), 4);
    Pose hello = with(phonePose(), [](Pose& p) {
        p.brow = 0.7f;
        p.smile = 0.8f;
    });
    // Sets the tail only on frames 1..4 of the reach. Every other frame keeps whatever its blend
    // or added pose gives it.
    s.each(1, 4, [](Pose& p, int) { p.tail = 0.5f; });
    s.add(with(hello, [](Pose& p) { p.mouthOpen = 0.55f; }));
    s.add(with(hello, [](Pose& p) { p.mouthOpen = 0.3f; }));
    s.add(with(hello, [](Pose& p) { p.mouthOpen = 0.6f; }));
    s.to(phonePose(), 1);
    return s.done();
}

Frames phoneDrop()
{
    // toBase is the reach toward the phone's base. Frames 1..4 blend to it, frame 5 releases the
    // handset, and frames 6..10 return to normal: 11 frames in all.
    Pose toBase = with(phonePose(), [](Pose& p) {
        p.pawLX = 298;
        p.pawLY = 270;
        p.bodyRot = 0.1f;
        p.lookX = 1;
        p.lookY = 0.5f;
        p.headRot = 0.1f;
        p.earLiftL = 0;
        p.smile = 0.3f;
    });
    Seq s(phonePose());
    s.to(toBase, 4);
    Pose down = with(toBase, [](Pose& p) {
        p.handset = 0;
        p.pawLY = 280;
    });
    s.add(down);
    s.to(normalPose(), 5);
    return s.done();
}

Frames phoneTalk(int kind)
{
    // 0 yes (nodding), 1 no (shaking), 2 silly face, 3 laughing.
    Frames f;
    // env is an 18-frame fade. min(1, i/2, (17 - i)/2) gives 0 and 0.5 on frames 0 and 1, 1 on
    // frames 2..15, then 0.5 and 0, so fields scaled by env match phonePose on frames 0 and 17. w
    // = sin(1.1 i) drives the nod, the wobble and the tail. Any kind other than 0, 1 or 2 takes
    // the default branch.
    const int n = 18;
    for (int i = 0; i < n; ++i) {
        Pose p = phonePose();
        float env = std::min(1.0f, std::min(i / 2.0f, (n - 1 - i) / 2.0f));
        float w = std::sin(i * 1.1f);
        switch (kind) {
        case 0:
            // smile, brow and tail are set without env, so they differ from phonePose even on the
            // first and last frames.
            p.headY = 4 * w * env;
            p.headRot = 0.06f + 0.04f * w * env;
            p.mouthOpen = chatter(i) * env;
            p.smile = 1.0f;
            p.brow = 0.6f;
            p.tail = w;
            break;
        case 1:
            p.headX = 5 * std::sin(i * 1.6f) * env;
            p.headRot = 0.06f + 0.08f * std::sin(i * 1.6f) * env;
            // The chatter index is offset by 3 so the mouth pattern differs from kind 0. smile
            // moves from 0.7 at the ends to -0.5 in the middle.
            p.mouthOpen = chatter(i + 3) * env;
            p.smile = -0.5f * env + 0.7f * (1 - env);
            p.browTilt = 0.8f * env;
            p.brow = 0;
            break;
        case 2:
            p.tongue = env;
            // crossEyed switches on only where env is above 0.5, which is frames 2..15. Frames 1
            // and 16 sit at exactly 0.5 and stay off.
            p.crossEyed = env > 0.5f ? 1.0f : 0.0f;
            p.cheeks = 0.6f * env;
            p.headRot = 0.06f + 0.12f * w * env;
            p.mouthOpen = (i % 4 < 2 ? 0.25f : 0.05f) * env;
            p.smile = 0.9f;
            p.earLiftR = 0.5f * env * (0.5f + 0.5f * w);
            // The right paw moves from (84, 262) at env 0 to (58, 150) at env 1, plus a 6-unit
            // waggle driven by w.
            p.pawRX = 84 + (58 - 84) * env;
            p.pawRY = 262 + (150 - 262) * env + 6 * w * env; // waggling fingers by the ear
            break;
        default:
            p.happyEyes = env > 0.5f ? 1.0f : 0.0f;
            p.mouthOpen = (0.55f + 0.35f * std::fabs(w)) * env;
            p.headRot = 0.06f - 0.14f * env;
            p.bodyDY = -2.5f * std::fabs(w) * env;
            // The right paw moves from (84, 262) at env 0 to (150, 298) at env 1, while bodyDY
            // bounces by up to -2.5 with |w|.
            p.pawRX = 84 + (150 - 84) * env;
            p.pawRY = 262 + (298 - 262) * env;
            p.smile = 1;
            p.tail = w;
            break;
        }
        f.push_back(p);
    }
    return f;
}

Frames pokeHead(bool bonk)
{
    // In the bonk branch, frame 0 is normal, 1..2 are squashed, 3..4 move toward dizzy, 5..6 hold,
    // and 7..9 return to normal: 10 frames.
    Seq s(normalPose());
    if (bonk) {
        Pose squash = with(normalPose(), [](Pose& p) {
            p.headSquash = 1;
            p.headY = 9;
            p.squint = 1;
            p.mouthOpen = 0.35f;
            p.smile = -0.6f;
            p.earLiftR = p.earLiftL = 0.7f;
        });
        s.add(squash);
        s.add(with(squash, [](Pose& p) { p.headSquash = 0.7f; }));
        Pose dizzy = with(normalPose(), [](Pose& p) {
            p.headY = -3;
            p.headSquash = -0.3f;
            p.dizzy = 1;
            p.smile = -0.2f;
            p.earLiftR = p.earLiftL = 0.2f;
        });
        s.to(dizzy, 2);
        s.hold(2);
        s.to(with(normalPose(), [](Pose& p) { p.smile = 0.3f; }), 3);
        // Stars grow with the offset, so frame 1 gets 0 and frame 7 gets 1.02. Frames 3..6 are
        // then forced dizzy, and the gaze swings with sin(2 * offset).
        s.each(1, 7, [](Pose& p, int i) { p.stars = i * 0.17f; });
        s.each(3, 6, [](Pose& p, int i) {
            p.dizzy = 1;
            p.lookX = std::sin(i * 2.0f);
        });
    } else {
        // In the knock branch, frame 0 is normal, 1 is the knock, 2 adds exclaim, 3..4 move toward
        // rub, 5 holds, and 6..8 return to normal: 9 frames.
        Pose knock = with(normalPose(), [](Pose& p) {
            p.headRot = 0.25f;
            p.headX = 6;
            p.headY = 4;
            p.brow = 1;
            p.mouthRound = 1;
            p.earLiftR = p.earLiftL = 0.9f;
            p.lookX = -0.6f;
            p.lookY = -0.7f;
        });
        s.add(knock);
        s.add(with(knock, [](Pose& p) {
            p.headRot = 0.3f;
            p.exclaim = 1;
        }));
        Pose rub = with(normalPose(), [](Pose& p) {
            p.pawRX = 118;
            p.pawRY = 122;
            p.headRot = 0.1f;
            p.eyeOpen = 0.5f;
            p.smile = -0.3f;
            p.browTilt = -0.6f;
            p.lookY = -0.5f;
        });
        s.to(rub, 2).hold(1);
        // Runs after hold(1), so frame 5 is a copy of frame 4 taken before this nudge. Frame 3
        // gets +5 in x and frame 4 gets -5, which jiggles the rubbing paw.
        s.each(3, 4, [](Pose& p, int i) { p.pawRX += i ? -5.0f : 5.0f; });
        s.to(with(normalPose(), [](Pose& p) { p.smile = 0.4f; }), 3);
    }
    return s.done();
}

Frames swipe(float dir)
{
    // dir -1: the head is knocked towards the screen's left (the dog's right).
    Seq s(normalPose());
    // dir is captured, so one builder makes both directions. Its sign mirrors headX, headRot,
    // bodyRot and earSwing, and it decides which ear lifts.
    Pose hit = with(normalPose(), [dir](Pose& p) {
        p.headX = 16 * dir;
        p.headRot = 0.38f * dir;
        p.bodyRot = 0.05f * dir;
        p.squint = 1;
        p.cheeks = 0.8f;
        p.smile = -0.5f;
        p.earSwing = -1.5f * dir;
        p.earLiftR = dir < 0 ? 0.2f : 0.9f;
        // The ear flung up on the screen's right stays under the picture on the wall.
        p.earLiftL = dir < 0 ? 0.65f : 0.2f;
        p.motion = 1;
    });
    // Frame 0 is normal, 1 is the hit, 2 adds rotation, 3..4 move toward daze, 5 holds, 6..7 ease
    // back with a small counter-tilt, and 8 is normal: 9 frames.
    s.to(hit, 1);
    s.add(with(hit, [dir](Pose& p) {
        p.headRot = 0.42f * dir;
        p.motion = 0.6f;
    }));
    Pose daze = with(normalPose(), [dir](Pose& p) {
        p.headX = 6 * dir;
        p.headRot = 0.12f * dir;
        p.dizzy = 1;
        p.smile = -0.1f;
        p.earSwing = 0.6f * dir;
    });
    s.to(daze, 2).hold(1);
    // Frames 3, 4 and 5 get stars 0.2, 0.4 and 0.6 and stay dizzy.
    s.each(3, 5, [](Pose& p, int i) {
        p.stars = 0.2f + i * 0.2f;
        p.dizzy = 1;
    });
    s.to(with(normalPose(),
             [dir](Pose& p) {
                 p.headRot = -0.05f * dir;
                 p.smile = 0.2f;
             }),
        2);
    s.to(normalPose(), 1);
    return s.done();
}

// One wriggle of the giggling dog; k counts frames so that the loop 2..5 joins end to start.
Pose wriggle(int k, float strength)
{
    // sin(ph) steps through 0, 1, 0, -1 as k grows, so wriggle(4) repeats the motion of wriggle(0)
    // and only giggle (k * 0.5) keeps growing. strength scales the body and head sway and the foot
    // lifts, but not the paw circles, mouth or ears. At k=1 and strength 1 the right foot is at y
    // 376 and the right paw at y 228.
    float ph = k * kPi / 2; // four frames per wriggle
    Pose p = normalPose();
    p.happyEyes = 1;
    p.mouthOpen = 0.6f + 0.25f * std::sin(ph);
    p.smile = 1;
    p.bodyRot = 0.06f * std::sin(ph) * strength;
    p.headRot = -0.1f * std::sin(ph) * strength;
    p.headX = 4 * std::sin(ph) * strength;
    p.pawRX = 104 + 10 * std::cos(ph);
    p.pawRY = 214 + 14 * std::sin(ph);
    p.pawLX = 216 - 10 * std::cos(ph);
    p.pawLY = 214 - 14 * std::sin(ph);
    p.footRY = 392 - 16 * std::max(0.0f, std::sin(ph)) * strength;
    p.footLY = 392 - 16 * std::max(0.0f, -std::sin(ph)) * strength;
    p.footRX = 128 - 6 * std::max(0.0f, std::sin(ph));
    p.footLX = 192 + 6 * std::max(0.0f, -std::sin(ph));
    p.giggle = k * 0.5f;
    p.earLiftR = p.earLiftL = 0.3f + 0.2f * std::sin(ph);
    p.tail = std::sin(ph * 2);
    p.cheeks = 0.5f;
    return p;
}

Frames tickling()
{
    // Frames 2..5 are the wriggle that repeats while the finger keeps tickling; 6 carries on from it.
    Frames f;
    f.push_back(with(normalPose(), [](Pose& p) {
        p.brow = 1;
        p.exclaim = 1;
        p.mouthRound = 1;
        p.earLiftR = p.earLiftL = 0.7f;
        p.lookY = 0.6f;
    }));
    // Frame 1 blends the surprised frame toward a half-strength wriggle(0) at weight 0.7, then
    // switches the surprise features off by hand.
    f.push_back(blend(f.back(), wriggle(0, 0.5f), 0.7f));
    f.back().mouthRound = 0;
    f.back().happyEyes = 1;
    f.back().exclaim = 0;
    // Frames 2..5 are wriggle(0..3) at full strength. Frame 6 is wriggle(4), which repeats frame
    // 2's motion with a larger giggle, so the folder's 7 counts frames 0..6.
    for (int k = 0; k < 4; ++k)
        f.push_back(wriggle(k, 1));
    f.push_back(wriggle(4, 1));
    Pose calm = with(normalPose(), [](Pose& p) {
        p.happyEyes = 1;
        p.smile = 1;
        p.mouthOpen = 0.3f;
        p.cheeks = 0.6f;
    });
    // Frames 7..9 blend further wriggles, at strengths 0.75, 0.5 and 0.25, toward calm at weights
    // 1/3, 2/3 and 1, with hearts 0.3, 0.6 and 0.9. Frame 10 is calm with hearts 1.2, and frames
    // 11..12 return to normal: 13 frames in all.
    for (int i = 1; i <= 3; ++i) {
        Pose p = blend(wriggle(4 + i, 1.0f - i / 4.0f), calm, i / 3.0f);
        p.hearts = i * 0.3f;
        f.push_back(p);
    }
    f.push_back(with(calm, [](Pose& p) { p.hearts = 1.2f; }));
    f.push_back(blend(calm, normalPose(), 0.5f));
    f.back().happyEyes = 1;
    f.push_back(with(normalPose(), [](Pose& p) { p.smile = 0.9f; }));
    return f;
}

Frames pokeBelly()
{
    // Frame 0 is normal, 1..2 dent the belly, 3..4 move toward clutch, 5..6 hold, and 7..9 return
    // to normal: 10 frames.
    Seq s(normalPose());
    Pose oof = with(normalPose(), [](Pose& p) {
        p.bellyDent = 1;
        p.bodyDY = 3;
        p.headY = 6;
        p.cheeks = 1;
        p.mouthRound = 1;
        p.squint = 1;
        p.earLiftR = p.earLiftL = 0.5f;
    });
    s.add(oof);
    s.add(with(oof, [](Pose& p) { p.bellyDent = 0.7f; }));
    Pose clutch = with(normalPose(), [](Pose& p) {
        p.pawRX = 138;
        p.pawRY = 292;
        p.pawLX = 182;
        p.pawLY = 292;
        p.eyeOpen = 0.6f;
        p.lookY = 0.8f;
        p.smile = -0.4f;
        p.browTilt = -0.7f;
        p.sweat = 1;
    });
    s.to(clutch, 2).hold(2);
    // Sets sweat to 1 on frame 4 and 2 on frame 5. Frame 6 is a hold copy taken before this call,
    // so it keeps frame 4's earlier value.
    s.each(4, 5, [](Pose& p, int i) { p.sweat = 1.0f + i; });
    s.to(with(normalPose(), [](Pose& p) { p.smile = 0.3f; }), 3);
    return s.done();
}

Frames pokeArm(bool dogsLeft)
{
    // The dog's left arm is on the screen's right.
    Seq s(normalPose());
    // With dogsLeft the left paw jerks to (254, 204); otherwise the right paw jerks to (66, 204).
    Pose jerk = with(normalPose(), [dogsLeft](Pose& p) {
        if (dogsLeft) {
            p.pawLX = 254;
            p.pawLY = 204;
        } else {
            p.pawRX = 66;
            p.pawRY = 204;
        }
        p.squint = 1;
        p.mouthOpen = 0.4f;
        p.smile = -0.5f;
        p.exclaim = 1;
        p.earLiftR = p.earLiftL = 0.6f;
    });
    s.to(jerk, 1);
    s.add(with(jerk, [](Pose& p) { p.exclaim = 0.7f; }));
    Pose rub = with(normalPose(), [dogsLeft](Pose& p) {
        if (dogsLeft) {
            p.pawLX = 226;
            p.pawLY = 240;
            p.pawRX = 208;
            p.pawRY = 236;
            p.lookX = 1;
        } else {
            p.pawRX = 94;
            p.pawRY = 240;
            p.pawLX = 112;
            p.pawLY = 236;
            p.lookX = -1;
        }
        p.lookY = 0.8f;
        p.headRot = dogsLeft ? 0.12f : -0.12f;
        p.smile = -0.3f;
        p.browTilt = -0.5f;
    });
    s.to(rub, 2);
    // The paw shifted by 8 in y is the other one, the paw doing the rubbing. Frames 4, 5 and 6
    // move it away and back: rub, shifted, rub.
    s.add(with(rub, [dogsLeft](Pose& p) { (dogsLeft ? p.pawRY : p.pawLY) += 8; }));
    s.add(rub);
    s.to(with(normalPose(), [](Pose& p) { p.smile = 0.3f; }), 3);
    return s.done();
}

Frames pokeLeg(const Pose& base, bool dogsLeft, bool reading)
{
    // base is normalPose or readingPose. reading swaps the pained face for paper shaking and a
    // glance at the leg. Frame 0 is base, 1 the kick, 2 the kick with footY 6 lower in value, 3..5
    // move toward after, 6 holds, and 7..9 return to base.
    Seq s(base);
    Pose kick = with(base, [dogsLeft, reading](Pose& p) {
        if (dogsLeft) {
            p.footLX = 222;
            p.footLY = 352;
        } else {
            p.footRX = 98;
            p.footRY = 352;
        }
        if (reading) {
            p.paperShake = 1;
            p.browTilt = 0.8f;
            p.lookX = dogsLeft ? 0.6f : -0.6f;
            p.lookY = 0.9f;
            p.pawRY = p.pawLY = 244;
        } else {
            p.squint = 1;
            p.mouthOpen = 0.45f;
            p.smile = -0.4f;
            p.exclaim = 1;
            p.earLiftR = p.earLiftL = 0.6f;
            p.bodyRot = dogsLeft ? -0.04f : 0.04f;
        }
    });
    // With n=1 easeOut is evaluated only at 1, so frame 1 is the blend at full weight.
    s.to(kick, 1, easeOut);
    s.add(with(kick, [dogsLeft](Pose& p) {
        (dogsLeft ? p.footLY : p.footRY) -= 6;
        // Flips the sign of the paper shake between frames 1 and 2.
        p.paperShake = -p.paperShake;
    }));
    Pose after = with(base, [dogsLeft, reading](Pose& p) {
        if (reading) {
            p.browTilt = 0.8f;
            p.lookX = dogsLeft ? 0.6f : -0.6f;
            p.lookY = 0.9f;
            p.pawRY = p.pawLY = 244;
            p.smile = -0.3f;
        } else {
            p.lookX = dogsLeft ? 0.7f : -0.7f;
            p.lookY = 1;
            p.browTilt = -0.5f;
            p.smile = -0.3f;
            p.headRot = dogsLeft ? 0.1f : -0.1f;
        }
    });
    s.to(after, 3).hold(1);
    s.to(base, 3);
    return s.done();
}

Frames newspaperFold()
{
    // Frame 0 is reading, 1..2 lower the paper, 3..6 fold it (paperOpen goes to 0), 7..8 toss it,
    // 9 removes it, and 10..12 move to a smiling normal pose. paper stays 1 until frame 9.
    Seq s(readingPose());
    Pose lowered = with(readingPose(), [](Pose& p) {
        p.pawRY = p.pawLY = 262;
        p.lookY = 0;
        p.lookX = 0;
        p.smile = 0.5f;
    });
    s.to(lowered, 2);
    Pose folded = with(lowered, [](Pose& p) {
        p.pawRX = 150;
        p.pawLX = 172;
        p.pawRY = 262;
        p.pawLY = 262;
        p.paperOpen = 0;
    });
    s.to(folded, 4);
    Pose toss = with(folded, [](Pose& p) {
        p.pawRX = 68;
        p.pawRY = 292;
        p.pawLX = 200;
        p.pawLY = 258;
        p.bodyRot = -0.08f;
        p.lookX = -1;
        p.lookY = 1;
    });
    s.to(toss, 2);
    s.add(with(toss, [](Pose& p) { p.paper = 0; }));
    s.to(with(normalPose(), [](Pose& p) { p.smile = 0.8f; }), 3);
    return s.done();
}

Frames newspaperOpen()
{
    // Frame 0 is normal, 1..3 reach down, 4 shows the paper closed in both paws, 5 is halfway up,
    // 6..9 move to a lowered reading pose, and 10..11 raise it to readingPose: 12 frames.
    Seq s(normalPose());
    Pose reach = with(normalPose(), [](Pose& p) {
        p.pawRX = 66;
        p.pawRY = 300;
        p.bodyRot = -0.1f;
        p.lookX = -1;
        p.lookY = 1;
        p.smile = 0.8f;
    });
    s.to(reach, 3);
    Pose grab = with(reach, [](Pose& p) {
        p.paper = 1;
        p.paperOpen = 0;
        p.pawRX = 110;
        p.pawRY = 270;
        p.pawLX = 130;
        p.pawLY = 270;
        p.bodyRot = -0.04f;
        p.lookX = -0.3f;
    });
    s.add(grab);
    Pose mid = with(grab, [](Pose& p) {
        p.pawRX = 148;
        p.pawLX = 170;
        p.pawRY = p.pawLY = 258;
        p.bodyRot = 0;
        p.lookX = 0;
        p.lookY = 0.5f;
    });
    s.to(mid, 1);
    s.to(with(readingPose(), [](Pose& p) { p.pawRY = p.pawLY = 250; }), 4);
    s.to(readingPose(), 2);
    return s.done();
}

Frames pictureBreak(const Pose& base, bool reading)
{
    // look is base with the gaze up at the picture. In the reading variant it also sets both paws
    // to y 246.
    Pose look = with(base, [reading](Pose& p) {
        p.lookX = 0.8f;
        p.lookY = -1;
        p.brow = 0.9f;
        p.smile = 0;
        if (reading)
            p.pawRY = p.pawLY = 246;
    });
    // Frame 0 is base, 1 looks up, 2..3 tilt the picture to 20 then -18, 4..5 show it falling,
    // 6..7 cringe with shards, 8..9 move toward peek, 10..11 are sheepish, and 12 is base: 13
    // frames.
    Seq s(base);
    s.to(look, 1);
    s.add(with(look, [](Pose& p) { p.picAngle = 20; }));
    s.add(with(look, [](Pose& p) {
        p.picAngle = -18;
        p.exclaim = 1;
    }));
    s.add(with(look, [](Pose& p) {
        p.picFall = 0.3f;
        p.lookY = -0.2f;
    }));
    s.add(with(look, [](Pose& p) {
        p.picFall = 0.75f;
        p.lookY = 0.4f;
    }));
    Pose cringe = with(base, [reading](Pose& p) {
        p.picFall = 1;
        p.squint = 1;
        p.earLiftR = p.earLiftL = 0.8f;
        p.smile = -0.6f;
        p.mouthOpen = 0.3f;
        if (reading) {
            p.paperShake = 1;
            p.pawRY = p.pawLY = 226;
        } else {
            p.pawRX = 112;
            p.pawRY = 140;
            p.pawLX = 208;
            p.pawLY = 140;
            p.headY = 6;
        }
    });
    s.add(with(cringe, [](Pose& p) { p.shards = 0.2f; }));
    s.add(with(cringe, [](Pose& p) {
        p.shards = 0.45f;
        p.paperShake = -p.paperShake;
    }));
    Pose peek = with(base, [reading](Pose& p) {
        p.picFall = 1;
        p.lookX = 1;
        p.lookY = 0.8f;
        p.smile = -0.2f;
        p.browTilt = -0.8f;
        p.sweat = 1;
        if (reading)
            p.pawRY = p.pawLY = 250;
    });
    s.to(peek, 2);
    // Touches frame 7, the second cringe frame, and frame 8, the first step toward peek, setting
    // shards to 0.7 and 1.0 and sweat to 1 and 2.
    s.each(7, 8, [](Pose& p, int i) {
        p.shards = 0.7f + i * 0.3f;
        p.sweat = 1.0f + i;
    });
    Pose sheepish = with(base, [](Pose& p) {
        p.picFall = 0;
        p.picAlpha = 0.35f;
        p.smile = 0.7f;
        p.lookX = 0.5f;
        p.lookY = -0.6f;
        p.shards = 1;
    });
    // sheepish resets picFall to 0 and brings the picture back with picAlpha 0.35 and then 0.7,
    // while shards go to 1 and then 0.
    s.add(sheepish);
    s.add(with(sheepish, [](Pose& p) {
        p.picAlpha = 0.7f;
        p.shards = 0;
    }));
    s.to(base, 1);
    return s.done();
}

Frames newspaperTurn()
{
    // The page starts to lift on frame 1, when its rustle starts.
    Seq s(readingPose());
    // Frame 0 is reading, 1 grips with paperTurn 0, 2..9 turn the page linearly, 10 looks left,
    // 11..13 sweep the gaze linearly to 0.4, and 14..15 return to readingPose: 16 frames.
    Pose grip = with(readingPose(), [](Pose& p) {
        p.lookX = 0.5f;
        p.lookY = 0.3f;
        p.paperTurn = 0;
    });
    s.add(grip);
    Pose turned = with(readingPose(), [](Pose& p) {
        p.paperTurn = 1;
        p.lookX = -0.6f;
    });
    // Linear easing raises paperTurn by 0.125 per frame over frames 2..9.
    s.to(turned, 8, linear);
    Pose reading = with(readingPose(), [](Pose& p) { p.lookX = -0.7f; });
    s.add(reading);
    s.to(with(readingPose(), [](Pose& p) { p.lookX = 0.4f; }), 3, linear);
    s.to(readingPose(), 2);
    return s.done();
}

Frames newspaperPoke()
{
    // Frame 0 is reading, 1..2 dent the paper with the shake flipped, 3..4 move toward annoyed,
    // 5..6 hold, and 7..9 return to reading: 10 frames.
    Seq s(readingPose());
    Pose dent = with(readingPose(), [](Pose& p) {
        p.paperDent = 1;
        p.paperShake = 1;
    });
    s.add(dent);
    s.add(with(dent, [](Pose& p) {
        p.paperShake = -1;
        p.paperDent = 0.8f;
    }));
    Pose annoyed = with(readingPose(), [](Pose& p) {
        p.pawRY = p.pawLY = 258;
        p.lookX = 0;
        p.lookY = 0.1f;
        p.browTilt = 1;
        p.smile = -0.5f;
        p.paperDent = 0.3f;
        p.eyeOpen = 0.7f;
    });
    s.to(annoyed, 2).hold(2);
    s.to(readingPose(), 3);
    return s.done();
}

Frames snoring()
{
    Pose asleep = with(readingPose(), [](Pose& p) {
        p.eyeOpen = 0;
        p.paperDroop = 1;
        p.pawRY = p.pawLY = 244;
        p.headY = 8;
        p.headRot = 0.12f;
        p.lookY = 0;
        p.smile = 0.2f;
        p.earLiftR = p.earLiftL = 0;
    });
    // Frame 0 is reading, 1 half-shuts the eyes, 2..3 move toward asleep, 4..17 hold, 18..19 wake,
    // and 20 is reading: 21 frames.
    Seq s(readingPose());
    s.add(with(readingPose(), [](Pose& p) { p.eyeOpen = 0.5f; }));
    s.to(asleep, 2);
    s.hold(14);
    s.to(with(readingPose(), [](Pose& p) { p.eyeOpen = 0.6f; }), 2);
    s.add(readingPose());
    // Frames 3..18 get offsets 0..15, one full 16-frame breath. When breath is below 0 the mouth
    // opens by up to 0.35, and below -0.5 (offsets 10..14) it rounds. zzz ramps from 0 to 0.9375.
    // headY is added to, so the breathing rides on the asleep head height.
    s.each(3, 18, [](Pose& p, int i) {
        float breath = std::sin(i * 2 * kPi / 16);
        p.bodyDY = -1.8f * breath;
        p.headY += -1.5f * breath;
        p.mouthOpen = breath < 0 ? 0.35f * -breath : 0.05f;
        p.mouthRound = breath < -0.5f ? 1.0f : 0.0f;
        p.zzz = i / 16.0f;
    });
    return s.done();
}

Frames bottle()
{
    // Start sound on frame 6 (cap), gulps from frame 29 (loop 29..31), the "ahh" on frame 32.
    Seq s(normalPose());
    // Frame 0 is normal, 1..5 reach, 6 picks up the bottle, 7..11 move to show, 12..16 hold,
    // 17..24 lift it, 25..28 close the eyes at fill 0.8, 29..31 are gulps, and 32 is the ahh. Then
    // 33..34 hold, 35..37 lower it, 38 is reach without setting bottle, and 39..42 return to
    // normal: 43 frames, with the folder's 33 counting frames 0..32.
    Pose reach = with(normalPose(), [](Pose& p) {
        p.pawLX = kReachX;
        p.pawLY = kReachY;
        p.bodyRot = 0.14f;
        p.lookX = 1;
        p.lookY = 1;
        p.smile = 0.9f;
    });
    s.to(reach, 5);
    s.add(with(reach, [](Pose& p) {
        p.bottle = 1;
        p.smile = 1;
    }));
    Pose show = with(normalPose(), [](Pose& p) {
        p.bottle = 1;
        p.pawLX = 222;
        p.pawLY = 246;
        p.lookX = 1;
        p.lookY = 0.6f;
        p.smile = 1;
        p.brow = 0.6f;
        p.tail = 1;
    });
    s.to(show, 5).hold(5);
    Pose lifted = with(show, [](Pose& p) {
        p.pawLX = 204;
        p.pawLY = 174;
        p.bottleTilt = 0.72f;
        p.headRot = -0.12f;
        p.eyeOpen = 0.3f;
        p.mouthOpen = 0.3f;
        p.lookX = 0;
        p.lookY = 0;
        p.smile = 0.5f;
    });
    s.to(lifted, 8);
    s.to(with(lifted,
             [](Pose& p) {
                 p.eyeOpen = 0;
                 p.bottleFill = 0.8f;
             }),
        4);
    // Legs swing happily while the bottle comes up (frames 0..20).
    s.each(0, 20, [](Pose& p, int i) {
        // The feet alternate: when sin(1.2 i) is positive the right foot moves by up to 10, when
        // negative the left foot does, and the tail follows the same wave. From frame 21 on, these
        // fields come from the blends.
        p.footRY = 398 - 10 * std::max(0.0f, std::sin(i * 1.2f));
        p.footLY = 398 - 10 * std::max(0.0f, -std::sin(i * 1.2f));
        p.tail = std::sin(i * 1.2f);
    });
    // 29..31: gulps.
    Pose gulp = s.last();
    // gulp is a copy of frame 28. The three gulps set bottleFill to 0.6, 0.57 and 0.54, and the
    // middle one (k=1) fills the cheeks, sets headY to -2 and moves the paw to y 170.
    for (int k = 0; k < 3; ++k)
        s.add(with(gulp, [k](Pose& p) {
            p.cheeks = k == 1 ? 1.0f : 0.3f;
            p.headY = k == 1 ? -2.0f : 0.0f;
            p.bottleFill = 0.6f - k * 0.03f;
            p.pawLY = k == 1 ? 170.0f : 174.0f;
        }));
    // 32: "ahh".
    Pose ahh = with(normalPose(), [](Pose& p) {
        p.bottle = 1;
        p.bottleFill = 0.2f;
        p.bottleTilt = 0.15f;
        p.pawLX = 226;
        p.pawLY = 240;
        p.mouthOpen = 0.65f;
        p.happyEyes = 1;
        p.smile = 1;
        p.headRot = -0.06f;
        p.cheeks = 0.5f;
    });
    s.add(ahh);
    s.hold(2);
    s.to(with(reach,
             [](Pose& p) {
                 p.bottle = 1;
                 p.bottleFill = 0.2f;
                 p.lookY = 0.6f;
             }),
        3);
    s.add(with(reach, [](Pose& p) { p.lookY = 0.6f; }));
    s.to(with(normalPose(),
             [](Pose& p) {
                 p.smile = 1;
                 p.cheeks = 0.4f;
             }),
        4);
    return s.done();
}

Frames can()
{
    // Start sound on frame 1, chewing loop 28..36 with its sounds, the end sound on frame 37.
    Seq s(normalPose());
    // Frame 0 is normal, 1..2 reach, 3 picks up the can, 4..8 move to show, 9..10 move toward the
    // tab, 11 holds, 12 pulls the tab, 13..15 return to show, 16..23 bring it to the mouth, 24..27
    // hold, 28..36 chew, and 37..38 lick. Then 39..40 lower it, 41 is reach without setting can,
    // and 42..44 return to normal: 45 frames, with the folder's 38 counting frames 0..37.
    Pose reach = with(normalPose(), [](Pose& p) {
        p.pawLX = kReachX;
        p.pawLY = kReachY;
        p.bodyRot = 0.14f;
        p.lookX = 1;
        p.lookY = 1;
        p.smile = 0.9f;
    });
    s.to(reach, 2);
    s.add(with(reach, [](Pose& p) { p.can = 1; }));
    Pose show = with(normalPose(), [](Pose& p) {
        p.can = 1;
        p.pawLX = 218;
        p.pawLY = 262;
        p.lookX = 0.9f;
        p.lookY = 0.9f;
        p.smile = 1;
        p.tongue = 0.5f;
        p.brow = 0.7f;
    });
    s.to(show, 5);
    // 9..14: the paw pulls the tab.
    Pose tab = with(show, [](Pose& p) {
        p.pawRX = 204;
        p.pawRY = 244;
        p.tongue = 0;
        p.mouthRound = 1;
    });
    s.to(tab, 2).hold(1);
    s.add(with(tab, [](Pose& p) {
        p.pawRY = 226;
        p.pawRX = 196;
        p.mouthRound = 0;
        p.exclaim = 1;
    }));
    s.to(with(show, [](Pose& p) { p.tongue = 0.8f; }), 3);
    Pose atMouth = with(normalPose(), [](Pose& p) {
        p.can = 1;
        p.canTilt = 0.55f;
        p.pawLX = 192;
        p.pawLY = 216;
        p.mouthOpen = 0.6f;
        p.eyeOpen = 0.4f;
        p.headRot = -0.06f;
        p.smile = 0.8f;
        p.lookX = 0.6f;
        p.lookY = 0.6f;
    });
    s.to(atMouth, 8).hold(4);
    // Covers frames 0..20, from the start through the fifth frame toward the mouth. The feet and
    // tail swing with sin(1.4 i).
    s.each(0, 20, [](Pose& p, int i) {
        p.footRY = 398 - 8 * std::max(0.0f, std::sin(i * 1.4f));
        p.footLY = 398 - 8 * std::max(0.0f, -std::sin(i * 1.4f));
        p.tail = std::sin(i * 1.4f);
    });
    // 28..36: chewing.
    static const float chew[9] = {0.6f, 0.15f, 0.65f, 0.1f, 0.6f, 0.2f, 0.7f, 0.1f, 0.55f};
    // Nine chew openings, one for each of frames 28..36, all derived from atMouth. Openings below
    // 0.3 (k = 1, 3, 5, 7) get full cheeks, headY 2 and happy eyes. canTilt cycles through 0.55,
    // 0.51 and 0.47.
    for (int k = 0; k < 9; ++k)
        s.add(with(atMouth, [k](Pose& p) {
            p.mouthOpen = chew[k];
            p.cheeks = chew[k] < 0.3f ? 1.0f : 0.4f;
            p.headY = chew[k] < 0.3f ? 2.0f : -1.0f;
            p.canTilt = 0.55f - (k % 3) * 0.04f;
            p.happyEyes = chew[k] < 0.3f ? 1.0f : 0.0f;
        }));
    // 37: licking the lips.
    Pose yum = with(normalPose(), [](Pose& p) {
        p.can = 1;
        p.pawLX = 224;
        p.pawLY = 258;
        p.tongue = 0.7f;
        p.happyEyes = 1;
        p.smile = 1;
        p.cheeks = 0.6f;
        p.hearts = 0.2f;
    });
    s.add(yum);
    s.add(with(yum, [](Pose& p) {
        p.tongue = 0.4f;
        p.hearts = 0.4f;
    }));
    s.to(with(reach,
             [](Pose& p) {
                 p.can = 1;
                 p.lookY = 0.5f;
             }),
        2);
    s.add(with(reach, [](Pose& p) { p.lookY = 0.5f; }));
    s.to(with(normalPose(), [](Pose& p) { p.smile = 1; }), 3);
    return s.done();
}

Frames burp()
{
    // Frames 2..4 loop while the burp sounds; 5 exists so the loop never wraps to 0.
    Frames f;
    // Frames 0..1 puff up, 2..4 are the burp loop, 5 is the fading cloud, 6 raises the right paw
    // to (150, 204), and 7 is a smiling normal pose: 8 frames, with the folder's 6 counting frames
    // 0..5.
    Pose puff = with(normalPose(), [](Pose& p) {
        p.bodyDY = -2;
        p.cheeks = 0.7f;
        p.eyeOpen = 1;
        p.brow = 0.8f;
        p.smile = 0;
    });
    f.push_back(puff);
    f.push_back(with(puff, [](Pose& p) {
        p.cheeks = 1;
        p.headRot = -0.08f;
        p.headY = -2;
    }));
    for (int k = 0; k < 3; ++k)
        f.push_back(with(normalPose(), [k](Pose& p) {
            // k alternates mouthOpen 0.85, 0.93, 0.85 and headY -5, -6, -5, while burpCloud grows
            // 0.55, 0.75, 0.95. Frame 5 then takes the cloud to 1.1.
            p.mouthOpen = 0.85f + 0.08f * (k % 2);
            p.burpCloud = 0.55f + 0.2f * k;
            p.squint = 1;
            p.headRot = -0.12f;
            p.headY = -5 - (k % 2);
            p.earSwing = k == 1 ? 0.6f : -0.4f;
            p.earLiftR = p.earLiftL = 0.4f;
            p.bodyDY = -1;
        }));
    f.push_back(with(normalPose(), [](Pose& p) {
        p.mouthOpen = 0.3f;
        p.burpCloud = 1.1f;
        p.eyeOpen = 0.6f;
    }));
    f.push_back(with(normalPose(), [](Pose& p) {
        p.pawRX = 150;
        p.pawRY = 204;
        p.smile = 0.5f;
        p.cheeks = 0.8f;
        p.lookX = -0.3f;
        p.eyeOpen = 0.7f;
    }));
    f.push_back(with(normalPose(), [](Pose& p) {
        p.smile = 0.9f;
        p.cheeks = 0.5f;
    }));
    return f;
}

Frames burpNewspaper()
{
    // Shown between two reading poses; frames 0..3 loop while the burp sounds.
    Frames f;
    // The four loop frames alternate paperShake 1, -1 and earSwing -0.5, 0.5, while burpCloud
    // grows 0.5, 0.67, 0.84, 1.01. Frame 4 drops the cloud to 0.3 and sets eyeOpen to 0.6.
    for (int k = 0; k < 4; ++k)
        f.push_back(with(readingPose(), [k](Pose& p) {
            p.paperShake = k % 2 ? -1.0f : 1.0f;
            p.burpCloud = 0.5f + 0.17f * k;
            p.squint = 1;
            p.earSwing = k % 2 ? 0.5f : -0.5f;
        }));
    f.push_back(with(readingPose(), [](Pose& p) {
        p.burpCloud = 0.3f;
        p.eyeOpen = 0.6f;
    }));
    return f;
}

Frames pst()
{
    // Frame 0 is reading, 1..2 lower the paper, 3..4 round the mouth (frame 4 also sets headX to
    // 2), 5..6 are small mouth openings, 7 sets eyeOpen 0.6, 8 holds, and 9..11 return to reading:
    // 12 frames.
    Seq s(readingPose());
    Pose lowered = with(readingPose(), [](Pose& p) {
        p.pawRY = p.pawLY = 268;
        p.lookX = 0;
        p.lookY = 0;
        p.browTilt = 0.9f;
        p.smile = -0.2f;
    });
    s.to(lowered, 2);
    s.add(with(lowered, [](Pose& p) { p.mouthRound = 1; }));
    s.add(with(lowered, [](Pose& p) {
        p.mouthRound = 1;
        p.headX = 2;
    }));
    s.add(with(lowered, [](Pose& p) {
        p.mouthOpen = 0.2f;
        p.smile = -0.5f;
    }));
    s.add(with(lowered, [](Pose& p) {
        p.mouthOpen = 0.1f;
        p.smile = -0.5f;
    }));
    s.add(with(lowered, [](Pose& p) { p.eyeOpen = 0.6f; }));
    s.hold(1);
    s.to(readingPose(), 3);
    return s.done();
}

Frames yadayada()
{
    // Frame 0 is reading, 1..2 lower the paper, 3..12 talk behind it, and 13..15 return to
    // reading: 16 frames.
    Seq s(readingPose());
    Pose lowered = with(readingPose(), [](Pose& p) {
        p.pawRY = p.pawLY = 262;
        p.lookX = -0.5f;
        p.lookY = 0.4f;
        p.eyeOpen = 0.55f;
        p.smile = 0;
        p.browTilt = 0.3f;
    });
    s.to(lowered, 2);
    for (int i = 0; i < 10; ++i)
        s.add(with(lowered, [i](Pose& p) {
            // chatter with base 0.4 gives openings of up to 0.576. The paper twitches at 0.5 on
            // offsets 0, 3, 6 and 9.
            p.mouthOpen = chatter(i, 0.4f);
            p.headRot = 0.05f * std::sin(i * 1.3f);
            p.paperShake = (i % 3 == 0) ? 0.5f : 0.0f;
        }));
    s.to(readingPose(), 3);
    return s.done();
}

} // namespace

std::vector<FrameFolder> characterFolders()
{
    // Each entry is a folder name, its frames and an integer, and every builder runs on each call.
    // Shared builders serve several folders through their arguments: swipe_right passes dir -1 and
    // swipe_left passes 1, and the left-named arm and leg folders pass dogsLeft true.
    return {
        {"default", {normalPose(), readingPose(), phonePose()}, 3},
        {"listen", listen(), 3},
        {"talk", talk(), 16},
        {"blink", blink(normalPose()), 1},
        {"phone_blink", blink(phonePose()), 1},
        {"pst", pst(), 1},
        {"yadayada", yadayada(), 1},
        {"picture_swing", pictureSwing(normalPose(), false), 25},
        {"picture_swing_newspaper", pictureSwing(readingPose(), true), 25},
        {"phone_ring", phoneRing(), 1},
        {"phone_answer", phoneAnswer(), 1},
        {"phone_drop", phoneDrop(), 1},
        {"phone_yes", phoneTalk(0), 1},
        {"phone_no", phoneTalk(1), 1},
        {"phone_sillyface", phoneTalk(2), 1},
        {"phone_ho", phoneTalk(3), 1},
        {"phone_ring_newspaper", phoneRingNewspaper(), 1},
        {"poke_head1", pokeHead(true), 3},
        {"poke_head2", pokeHead(false), 3},
        {"swipe_right", swipe(-1), 1},
        {"swipe_left", swipe(1), 1},
        {"tickling", tickling(), 7},
        {"poke_belly", pokeBelly(), 1},
        {"poke_left_arm", pokeArm(true), 1},
        {"poke_right_arm", pokeArm(false), 1},
        {"poke_left_leg", pokeLeg(normalPose(), true, false), 1},
        {"poke_right_leg", pokeLeg(normalPose(), false, false), 1},
        {"newspaper_fold", newspaperFold(), 1},
        {"newspaper_open", newspaperOpen(), 1},
        {"picture_break", pictureBreak(normalPose(), false), 1},
        {"picture_break_newspaper", pictureBreak(readingPose(), true), 1},
        {"newspaper_right_leg", pokeLeg(readingPose(), false, true), 1},
        {"newspaper_left_leg", pokeLeg(readingPose(), true, true), 1},
        {"newspaper_turn", newspaperTurn(), 2},
        {"newspaper_poke", newspaperPoke(), 1},
        {"snoring", snoring(), 1},
        {"bottle", bottle(), 33},
        {"can", can(), 38},
        {"burp", burp(), 6},
        {"burp_newspaper", burpNewspaper(), 4},
    };
}
