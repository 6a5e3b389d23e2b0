#pragma once

#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Timer;
class View;

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };
enum class ViewTransition { None, FlipFromLeft, FlipFromRight, CrossDissolve };

// Property animations of views: the frame, alpha, transform and background colour that `changes` sets
// move there from their present values over the duration, after the delay, along the curve, stepped
// by a run-loop timer on the monotonic clock. The completion runs once: with true when the end is
// reached, with false when a later animation of the same view takes over first. Only views held by a
// std::shared_ptr animate; a view that goes away mid-animation is simply left out.
class ViewAnimation {
public:
    using Completion = std::function<void(bool finished)>;
    struct Options {
        double duration = 0.2;
        double delay = 0;
        AnimationCurve curve = AnimationCurve::EaseInOut;
    };

    static void animate(const Options& options, const std::function<void()>& changes, Completion completion = {});
    static void animate(double duration, const std::function<void()>& changes, Completion completion = {});
    // Runs `changes` at once and turns the view over (or fades it) for the duration.
    static void transition(View& view, ViewTransition transition, double duration, AnimationCurve curve,
        const std::function<void()>& changes, Completion completion = {});
    // Ends the view's animations now, at their end values, with finished = false.
    static void cancelAnimations(View& view);
    static bool isAnimating(const View& view);

    // The progress (0..1) of a curve at time fraction t (0..1).
    static double ease(AnimationCurve curve, double t);

    // Views call this before an animatable property changes.
    static void willChange(View& view);

    ~ViewAnimation();

private:
    struct State {
        Rect frame;
        float alpha = 1;
        Transform transform;
        Color background;
    };
    struct Track {
        std::weak_ptr<View> view;
        View* raw = nullptr;
        State from;
        State to;
        ViewTransition flip = ViewTransition::None;
    };

    ViewAnimation(const Options& options, std::vector<Track> tracks, Completion completion);
    static State stateOf(const View& view);
    static void apply(View& view, const State& state);
    static void start(std::shared_ptr<ViewAnimation> animation);
    void step();
    void finish(bool finished);
    void dropView(const View* view);

    Options m_options;
    std::vector<Track> m_tracks;
    Completion m_completion;
    double m_start = 0;
    std::shared_ptr<Timer> m_timer;
    bool m_done = false;
};

} // namespace platform
