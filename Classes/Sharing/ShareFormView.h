#pragma once

#include "Classes/Sharing/SharePanelView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

#include <memory>
#include <optional>

// A share form: on phones the share screen slides up while a lower field is edited, so that the field
// stays above the on-screen keyboard, and back down when the editing ends. Tablets show the form in a
// sheet that never moves.
class ShareFormView : public SharePanelView,
                      public platform::TextFieldDelegate,
                      public platform::TextViewDelegate {
public:
    static constexpr double kMoveUpDelay = 0.2;
    static constexpr double kMoveUpDuration = 0.4;
    static constexpr double kMoveDownDuration = 0.3;

    using SharePanelView::SharePanelView;

    // The view that slides (the share screen's); not kept alive by the form.
    std::shared_ptr<platform::View> parentView() const { return m_parent.lock(); }

    // Up: the parent's origin goes up by `offset` (after a short delay); down: back to 0. From where the
    // parent is now; nothing on tablets.
    void setViewMovedUp(bool movedUp, double offset);

    // The fields give up the keyboard.
    virtual void closeKeyboardVideo() = 0;
    // One field gives up the keyboard (its return key).
    static void closeKeyboardVideo(platform::View& sender);

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    void textViewDidBeginEditing(platform::TextView& view) override;
    void textViewDidEndEditing(platform::TextView& view) override;

protected:
    void setParentView(const std::shared_ptr<platform::View>& parent) { m_parent = parent; }
    // How far the parent moves while the field is edited (0: it stays).
    virtual double slideOffsetFor(const platform::View& field) const = 0;
    // The return key of `field` and the keyboard-hiding button close the keyboard.
    void wireKeyboard(platform::TextField& field);
    void wireKeyboardHiding(platform::Control& button);

private:
    void beginEditing(const platform::View& field);
    void endEditing(const platform::View& field);
    // Where the parent is, or is headed while it slides.
    double parentOriginY(const platform::View& parent) const;

    std::weak_ptr<platform::View> m_parent;
    std::optional<double> m_targetY;
};
