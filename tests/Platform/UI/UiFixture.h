/*
 * Base fixture for UI tests: it switches the clock to manual, creates an offscreen window made key
 * and visible, and offers tap as a contact down then up at one point. RecordingView logs every
 * touch message it receives into a shared vector, and when told to, it also passes each one on to
 * the base View handling.
 */
#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TouchEvent.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// An offscreen tablet window on the manual clock.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useManual();
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The window is released before pending run-loop work runs, so any work queued while it is
        // destroyed still runs inside the test.
        window.reset();
        platform::RunLoop::main().runPending();
    }

    // No move comes between down and up, and the contact key defaults to 1.
    void tap(platform::Point p, uint64_t key = 1)
    {
        window->touchInput().contactDown(key, p);
        window->touchInput().contactUp(key, p);
    }

    std::shared_ptr<platform::Window> window;
};

// Records the touch messages it gets and, when told, passes them on as a view that ignores them would.
class RecordingView : public platform::View {
public:
    // With forward false, messages stop at this view; with true, they also go to View's own
    // handling, which in these tests passes them up the chain.
    RecordingView(const platform::Rect& frame, std::vector<std::string>& log, std::string name, bool forward = false)
        : View(frame)
        , m_log(log)
        , m_name(std::move(name))
        , m_forward(forward)
    {
    }
    void touchesBegan(const platform::TouchSet& t, const platform::TouchEvent& e) override
    {
        m_log.push_back(m_name + ".began");
        // Only began and ended replace lastTouches; moved and cancelled leave it as it was.
        lastTouches = t;
        if (m_forward)
            View::touchesBegan(t, e);
    }
    void touchesMoved(const platform::TouchSet& t, const platform::TouchEvent& e) override
    {
        m_log.push_back(m_name + ".moved");
        if (m_forward)
            View::touchesMoved(t, e);
    }
    void touchesEnded(const platform::TouchSet& t, const platform::TouchEvent& e) override
    {
        m_log.push_back(m_name + ".ended");
        lastTouches = t;
        if (m_forward)
            View::touchesEnded(t, e);
    }
    void touchesCancelled(const platform::TouchSet& t, const platform::TouchEvent& e) override
    {
        m_log.push_back(m_name + ".cancelled");
        if (m_forward)
            View::touchesCancelled(t, e);
    }
    platform::TouchSet lastTouches;

private:
    // A reference, so the log must outlive the view.
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_forward;
};
