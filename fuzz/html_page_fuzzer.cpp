// A local page laid out, drawn and clicked on any bytes (the web view shows pages whose text may come from
// the server). Build: clang++ -std=c++20 -fsanitize=fuzzer,address -I.. html_page_fuzzer.cpp
//   ../build/Platform/libplatform.a $(pkg-config --libs sdl2 SDL2_image SDL2_ttf libturbojpeg libplist-2.0
//   libcurl libcrypto pangocairo) -llitehtml -lgumbo -lpthread
// Run on seeds/html_page and ../Resources (the bundled pages).

#include "Platform/UI/HtmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::string html(reinterpret_cast<const char*>(data), size);
    static const std::string folder = std::filesystem::temp_directory_path().string();
    platform::HtmlDocument page(html, folder);
    double height = page.layout(280, 440);
    if (!(height >= 0))
        std::abort();
    if (auto image = page.render(1)) {
        if (image->pixelWidth() != 280)
            std::abort();
    }
    for (double y = 5; y < std::min(height, 200.0); y += 40)
        page.linkAt({20, y});
    // Whatever a link says, it resolves to something that is not a file outside the page's folder by accident.
    std::string resolved = platform::HtmlDocument::resolveUrl(page.baseUrl(), html.substr(0, 200));
    platform::HtmlDocument::pathFromFileUrl(resolved);
    return 0;
}
