/*
 * Holds one install offer's data and opens its address. The dictionary constructor fills only the
 * name, description, icon address and referral address; every other field keeps its default until
 * a setter changes it.
 */
#include "Classes/Store/AppCircleOffer.h"

#include "Classes/Engine/JSONArrayExt.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"

AppCircleOffer::AppCircleOffer(const platform::Value& dictionary)
{
    // A missing key, or one that is not a string, leaves the field empty instead of failing.
    m_referralUrl = JSONArrayExt::getStringFromJSONDict(dictionary, "@actionUrl").value_or("");
    m_appName = JSONArrayExt::getStringFromJSONDict(dictionary, "@appName").value_or("");
    m_appIconURL = JSONArrayExt::getStringFromJSONDict(dictionary, "@appIconUrl").value_or("");
    m_appDescription = JSONArrayExt::getStringFromJSONDict(dictionary, "@description").value_or("");
}

bool AppCircleOffer::openDownloadURL() const
{
    platform::Application* application = platform::Application::shared();
    // An empty address is refused before the application is asked to open it.
    if (!application || m_referralUrl.empty()) {
        platform::log("AppCircleOffer: \"%s\" has no address to open", m_appName.c_str());
        return false;
    }
    return application->openURL(m_referralUrl);
}

// Only an offer marked as an offer-wall offer hands out its ad view, even when one is set on
// another kind.
std::shared_ptr<platform::View> AppCircleOffer::getTapJoyAd() const { return m_isTapJoyOffer ? m_adView : nullptr; }
