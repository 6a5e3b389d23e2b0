// Any bytes as a page: parsed, laid out, drawn and clicked, and any text resolved as a link address.
// Build: clang++ -std=c++20 -fsanitize=fuzzer,address -I.. html_page_fuzzer.cpp ../build/Platform/libplatform.a
//   with the libraries it links (Platform/CMakeLists.txt: SDL2, litehtml, pango, ...).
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
    std::string resolved = platform::HtmlDocument::resolveUrl(page.baseUrl(), html.substr(0, 200));
    platform::HtmlDocument::pathFromFileUrl(resolved);
    return 0;
}
