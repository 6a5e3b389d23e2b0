#pragma once

#include "Classes/Sharing/SharePanelView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

#include <memory>
#include <optional>

namespace platform {
class Button;
class Label;
}

// A share form: a title line and a description with the share and close buttons, and a button behind the
// fields that closes the keyboard. On phones the share screen slides up while the title or the description
// is edited, so that the field stays above the on-screen keyboard, and back down when the editing ends.
// Tablets show the form in a sheet that never moves.
class ShareFormView : public SharePanelView, public platform::TextFieldDelegate, public platform::TextViewDelegate {
public:
    static constexpr double kMoveUpDelay = 0.2;
    static constexpr double kMoveUpDuration = 0.4;
    static constexpr double kMoveDownDuration = 0.3;

    // `titleSlide` and `descriptionSlide`: how far the parent moves on phones while that field is edited.
    ShareFormView(const SceneLayout& layout, std::string name, double titleSlide, double descriptionSlide);

    // The view that slides (the share screen's); not kept alive by the form.
    std::shared_ptr<platform::View> parentView() const { return m_parent.lock(); }

    // Up: the parent's origin goes up by `offset` (after a short delay); down: back to 0. From where the
    // parent is now; nothing on tablets.
    void setViewMovedUp(bool movedUp, double offset);

    // The share button.
    virtual void shareVideo() = 0;

    // The fields give up the keyboard (here the description and the title).
    virtual void closeKeyboardVideo();
    // One field gives up the keyboard (its return key).
    static void closeKeyboardVideo(platform::View& sender);

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    void textViewDidBeginEditing(platform::TextView& view) override;
    void textViewDidEndEditing(platform::TextView& view) override;

    const std::shared_ptr<platform::TextField>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<platform::TextField> view);
    const std::shared_ptr<platform::TextView>& descriptionView() const { return m_descriptionView; }
    void setDescriptionView(std::shared_ptr<platform::TextView> view);
    const std::shared_ptr<platform::Label>& labelDescription() const { return m_labelDescription; }
    void setLabelDescription(std::shared_ptr<platform::Label> label)
    {
        setElement(m_labelDescription, std::move(label));
    }
    const std::shared_ptr<platform::Button>& shareButton() const { return m_shareButton; }
    void setShareButton(std::shared_ptr<platform::Button> button);
    const std::shared_ptr<platform::Button>& closeButton() const { return m_closeButton; }
    void setCloseButton(std::shared_ptr<platform::Button> button) { setElement(m_closeButton, std::move(button)); }
    const std::shared_ptr<platform::Button>& hideKeyboardButton() const { return m_hideKeyboardButton; }
    void setHideKeyboardButton(std::shared_ptr<platform::Button> button);

protected:
    void setParentView(const std::shared_ptr<platform::View>& parent) { m_parent = parent; }
    // How far the parent moves while the field is edited (0: it stays).
    double slideOffsetFor(const platform::View& field) const;
    // The return key of `field` and the keyboard-hiding button close the keyboard.
    void wireKeyboard(platform::TextField& field);
    void wireKeyboardHiding(platform::Control& button);

private:
    void beginEditing(const platform::View& field);
    void endEditing(const platform::View& field);
    // Where the parent is, or is headed while it slides.
    double parentOriginY(const platform::View& parent) const;

    double m_titleSlide;
    double m_descriptionSlide;
    std::weak_ptr<platform::View> m_parent;
    std::optional<double> m_targetY;
    std::shared_ptr<platform::Button> m_hideKeyboardButton;
    std::shared_ptr<platform::TextField> m_titleView;
    std::shared_ptr<platform::Label> m_labelDescription;
    std::shared_ptr<platform::TextView> m_descriptionView;
    std::shared_ptr<platform::Button> m_shareButton;
    std::shared_ptr<platform::Button> m_closeButton;
};
