#pragma once

// What the controller that asked the newsletter question hears when it is all over.
class NewsletterControllerDelegate {
public:
    virtual ~NewsletterControllerDelegate() = default;
    virtual void didCloseNewsletterSubscription() { }
};
