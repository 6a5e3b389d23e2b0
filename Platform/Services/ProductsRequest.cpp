/*
 * Answers a products request once, on the main loop. start schedules answer after the catalog's
 * reply delay, or posts it at once, with a shared pointer so the request lives until then. answer
 * reads the products table, sorts each asked identifier into found or invalid, and tells the
 * delegate. cancel clears the delegate, so a pending answer does nothing.
 */
#include "Platform/Services/ProductsRequest.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>

namespace platform {

ProductsRequest::ProductsRequest(std::set<std::string> productIdentifiers, std::string catalogPath)
    : m_identifiers(std::move(productIdentifiers))
    , m_catalogPath(std::move(catalogPath))
{
}

void ProductsRequest::start()
{
    if (m_started)
        return;
    m_started = true;
    // Locks only if a shared_ptr owns the request; otherwise it is never answered, and later
    // starts also return because m_started is already set.
    auto self = weak_from_this().lock();
    if (!self) {
        log("ProductsRequest: a request must be made with std::make_shared to be started");
        return;
    }
    double delay = ProductCatalog::replyDelay();
    if (delay > 0)
        RunLoop::main().performAfter(this, "answer", delay, [self] { self->answer(); });
    else
        RunLoop::main().post([self] { self->answer(); });
}

void ProductsRequest::cancel()
{
    m_cancelled = true;
    m_delegate = nullptr;
}

void ProductsRequest::answer()
{
    if (m_cancelled || !m_delegate)
        return;
    std::string error;
    auto catalog = ProductCatalog::load(m_catalogPath, error);
    if (!catalog) {
        log("Store: %s", error.c_str());
        m_delegate->requestDidFailWithError(*this, error);
        return;
    }
    ProductsResponse response;
    // m_identifiers is a std::set, so products come in sorted identifier order, each at most once.
    for (const auto& id : m_identifiers) {
        auto it = std::find_if(catalog->begin(), catalog->end(),
            [&id](const Product& p) { return p.productIdentifier == id; });
        if (it != catalog->end())
            response.products.push_back(*it);
        else
            response.invalidProductIdentifiers.push_back(id);
    }
    m_delegate->productsRequestDidReceiveResponse(*this, response);
    // The response callback may cancel the request, which clears m_delegate; the recheck keeps
    // requestDidFinish from reaching it.
    if (m_delegate && !m_cancelled)
        m_delegate->requestDidFinish(*this);
}

} // namespace platform
