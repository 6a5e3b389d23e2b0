#pragma once

// The content server, video service and social service the gallery's runs talk to: one loopback server
// (tests/Support) answering the configuration with its grid, the grid's icons, the news with its image,
// the house ad with its banner, the video service's sign-in, upload and entry, and the social service's
// methods. Which configuration it answers is chosen per run.

#include "Support/LoopbackServer.h"

#include <mutex>
#include <string>

namespace gallery {

class GalleryServer {
public:
    enum class Config {
        Quiet,    // this app alone: no grid, no ad
        Grid,     // this app and six others, some with long titles; one costs what a refill costs
        About,    // social links and the newsletter address
        HouseAd,  // the house ad first in the ad rotation
    };

    GalleryServer();
    // Binds and serves; false when no port could be had.
    bool start();
    void setConfig(Config config);
    // Whether the news check finds an entry (otherwise its reply is empty).
    void setNews(bool news);

    std::string url(const std::string& path) const { return m_server.url(path); }

private:
    std::string configJson() const;

    LoopbackServer m_server;
    mutable std::mutex m_mutex;
    Config m_config = Config::Quiet;
    bool m_news = false;
};

} // namespace gallery
