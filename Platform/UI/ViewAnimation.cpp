#include "Platform/UI/ViewAnimation.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/View.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kFrameInterval = 1.0 / 60;

// The views (with their values before the change) touched inside the innermost animate() block.
struct Capture {
    std::vector<std::pair<std::weak_ptr<View>, View*>> views;
    std::vector<Rect> frames;
    std::vector<float> alphas;
    std::vector<Transform> transforms;
    std::vector<Color> backgrounds;
};
thread_local Capture* t_capture = nullptr;
// Running animations (main thread only).
std::vector<std::weak_ptr<ViewAnimation>> g_running;
bool g_applying = false;

double lerp(double a, double b, double f) { return a + (b - a) * f; }

} // namespace

ViewAnimation::ViewAnimation(const Options& options, std::vector<Track> tracks, Completion completion)
    : m_options(options)
    , m_tracks(std::move(tracks))
    , m_completion(std::move(completion))
{
}

// The timer's function owns the animation, so the animation never outlives its timer.
ViewAnimation::~ViewAnimation() = default;

double ViewAnimation::ease(AnimationCurve curve, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case AnimationCurve::Linear:
        return t;
    case AnimationCurve::EaseIn:
        return t * t;
    case AnimationCurve::EaseOut:
        return 1 - (1 - t) * (1 - t);
    case AnimationCurve::EaseInOut:
        return t * t * (3 - 2 * t);
    }
    return t;
}

ViewAnimation::State ViewAnimation::stateOf(const View& view)
{
    return {view.frame(), view.alpha(), view.transform(), view.backgroundColor()};
}

void ViewAnimation::apply(View& view, const State& state)
{
    g_applying = true;
    view.setFrame(state.frame);
    view.setAlpha(state.alpha);
    view.setTransform(state.transform);
    view.setBackgroundColor(state.background);
    g_applying = false;
}

void ViewAnimation::willChange(View& view)
{
    if (!t_capture || g_applying)
        return;
    for (const auto& v : t_capture->views)
        if (v.second == &view)
            return;
    t_capture->views.emplace_back(view.weak_from_this(), &view);
    t_capture->frames.push_back(view.frame());
    t_capture->alphas.push_back(view.alpha());
    t_capture->transforms.push_back(view.transform());
    t_capture->backgrounds.push_back(view.backgroundColor());
}

void ViewAnimation::animate(double duration, const std::function<void()>& changes, Completion completion)
{
    Options o;
    o.duration = duration;
    animate(o, changes, std::move(completion));
}

void ViewAnimation::animate(const Options& options, const std::function<void()>& changes, Completion completion)
{
    Capture capture;
    Capture* outer = t_capture;
    t_capture = &capture;
    if (changes)
        changes();
    t_capture = outer;

    std::vector<Track> tracks;
    for (size_t i = 0; i < capture.views.size(); ++i) {
        View* view = capture.views[i].second;
        Track t;
        t.view = capture.views[i].first;
        t.raw = view;
        t.from = {capture.frames[i], capture.alphas[i], capture.transforms[i], capture.backgrounds[i]};
        t.to = stateOf(*view);
        tracks.push_back(t);
    }
    auto animation = std::shared_ptr<ViewAnimation>(
        new ViewAnimation(options, std::move(tracks), std::move(completion)));
    start(animation);
}

void ViewAnimation::transition(View& view, ViewTransition transition, double duration, AnimationCurve curve,
    const std::function<void()>& changes, Completion completion)
{
    if (changes)
        changes();
    Options o;
    o.duration = transition == ViewTransition::None ? 0 : duration;
    o.curve = curve;
    Track t;
    t.view = view.weak_from_this();
    t.raw = &view;
    t.from = t.to = stateOf(view);
    t.flip = transition;
    std::vector<Track> tracks;
    tracks.push_back(t);
    start(std::shared_ptr<ViewAnimation>(new ViewAnimation(o, std::move(tracks), std::move(completion))));
}

void ViewAnimation::start(std::shared_ptr<ViewAnimation> animation)
{
    // A newer animation of a view takes it over from any older one.
    for (auto& track : animation->m_tracks) {
        auto running = g_running;
        for (auto& weak : running)
            if (auto other = weak.lock(); other && other != animation)
                other->dropView(track.raw);
    }
    std::erase_if(g_running, [](const auto& w) { return w.expired(); });

    bool anything = animation->m_options.duration > 0 && !animation->m_tracks.empty();
    if (!anything) {
        // Nothing to show over time: land at the end and report on the next turn of the loop.
        animation->m_done = true;
        for (auto& track : animation->m_tracks)
            if (auto view = track.view.lock(); view && track.flip == ViewTransition::None)
                apply(*view, track.to);
        if (animation->m_completion)
            RunLoop::main().post([c = std::move(animation->m_completion)] { c(true); });
        return;
    }
    for (auto& track : animation->m_tracks)
        if (auto view = track.view.lock())
            apply(*view, track.from);
    animation->m_start = Clock::monotonic();
    g_running.push_back(animation);
    // The timer holds the animation until it ends.
    animation->m_timer = RunLoop::main().scheduleTimer(kFrameInterval, true, [animation] { animation->step(); });
}

void ViewAnimation::step()
{
    if (m_done)
        return;
    double t = (Clock::monotonic() - m_start - m_options.delay) / m_options.duration;
    if (t < 0)
        return;
    double e = ease(m_options.curve, t);
    for (auto& track : m_tracks) {
        auto view = track.view.lock();
        if (!view)
            continue; // the view is gone
        State s = track.to;
        if (track.flip == ViewTransition::None) {
            s.frame = Rect(lerp(track.from.frame.minX(), track.to.frame.minX(), e),
                lerp(track.from.frame.minY(), track.to.frame.minY(), e),
                lerp(track.from.frame.width(), track.to.frame.width(), e),
                lerp(track.from.frame.height(), track.to.frame.height(), e));
            s.alpha = static_cast<float>(lerp(track.from.alpha, track.to.alpha, e));
            s.transform = {lerp(track.from.transform.scaleX, track.to.transform.scaleX, e),
                lerp(track.from.transform.scaleY, track.to.transform.scaleY, e),
                lerp(track.from.transform.translateX, track.to.transform.translateX, e),
                lerp(track.from.transform.translateY, track.to.transform.translateY, e)};
            s.background = {static_cast<float>(lerp(track.from.background.red, track.to.background.red, e)),
                static_cast<float>(lerp(track.from.background.green, track.to.background.green, e)),
                static_cast<float>(lerp(track.from.background.blue, track.to.background.blue, e)),
                static_cast<float>(lerp(track.from.background.alpha, track.to.background.alpha, e))};
        } else if (t < 1) {
            // Turned edge-on half way through, then back.
            double f = std::fabs(1 - 2 * e);
            if (track.flip == ViewTransition::CrossDissolve)
                s.alpha = static_cast<float>(track.to.alpha * (0.5 + 0.5 * f));
            else
                s.transform.scaleX = track.to.transform.scaleX * f;
        }
        apply(*view, s);
    }
    if (t >= 1)
        finish(true);
}

void ViewAnimation::finish(bool finished)
{
    if (m_done)
        return;
    m_done = true;
    if (m_timer)
        m_timer->invalidate();
    Completion completion = std::move(m_completion);
    if (completion)
        completion(finished);
}

void ViewAnimation::dropView(const View* view)
{
    auto it = std::find_if(m_tracks.begin(), m_tracks.end(), [view](const Track& t) { return t.raw == view; });
    if (it == m_tracks.end() || m_done)
        return;
    if (auto v = it->view.lock())
        apply(*v, it->to);
    m_tracks.erase(it);
    if (m_tracks.empty())
        finish(false);
}

void ViewAnimation::cancelAnimations(View& view)
{
    auto running = g_running;
    for (auto& weak : running)
        if (auto a = weak.lock())
            a->dropView(&view);
}

bool ViewAnimation::isAnimating(const View& view)
{
    for (auto& weak : g_running)
        if (auto a = weak.lock(); a && !a->m_done)
            for (auto& t : a->m_tracks)
                if (t.raw == &view)
                    return true;
    return false;
}

} // namespace platform
