#include "Classes/Store/OfferSource.h"

#include "Classes/Promo/AsyncHttpRequest.h"
#include "Classes/Store/AppCircleOffer.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/Image.h"

void OfferSource::flurryOfferLoadAppIcon(const std::shared_ptr<AppCircleOffer>& offer)
{
    std::shared_ptr<AsyncHttpRequest> request = AsyncHttpRequest::initWithStringURL(offer->appIconURL());
    request->setIsContentTypeJSON(false);
    request->setReplyKind(platform::ReplyKind::Picture);
    std::weak_ptr<OfferSource> weak = weak_from_this();
    request->setCallback([weak, offer](AsyncHttpRequest& reply) {
        std::shared_ptr<OfferSource> self = weak.lock();
        if (!self)
            return;
        if (reply.isHTTPSuccess()) {
            if (auto icon = platform::Image::fromDataWithin(reply.receivedData(), kIconMaxPixels, kIconMaxPixels))
                offer->setAppIcon(std::move(icon));
            else
                platform::log("OfferSource: the icon of \"%s\" is no image", offer->appName().c_str());
        }
        self->notifyNewOfferAvailable(offer);
    });
    // An icon that cannot be asked for leaves the offer without one; the offer still goes out.
    if (!request->sendRequest())
        notifyNewOfferAvailable(offer);
}

void OfferSource::notifyNewOfferAvailable(const std::shared_ptr<AppCircleOffer>& offer)
{
    m_currentOffer = offer;
    // Let go before the call: the delegate may ask this source again from inside it.
    std::shared_ptr<AppCircleOfferDelegate> delegate = std::move(m_delegate);
    m_delegate.reset();
    if (delegate)
        delegate->gotNewAppCircleOffer(offer);
}
