#pragma once

#include "Platform/Services/StoreProduct.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {

class ProductsRequest;

struct ProductsResponse {
    std::vector<Product> products; // in the order of their identifiers
    std::vector<std::string> invalidProductIdentifiers; // asked for, but not in the table
};

// Told once, on the main loop, how a products request ended: a response, or a failure with its text.
// Then requestDidFinish follows a response.
class ProductsRequestDelegate {
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void productsRequestDidReceiveResponse(ProductsRequest&, const ProductsResponse&) = 0;
    virtual void requestDidFailWithError(ProductsRequest&, const std::string& /*error*/) { }
    virtual void requestDidFinish(ProductsRequest&) { }
};

// Asks the store for products by identifier. It always answers (a table that cannot be read is a failure),
// on the main loop after the store's reply delay, and keeps itself alive until then. Make it with
// std::make_shared.
class ProductsRequest : public std::enable_shared_from_this<ProductsRequest> {
public:
    explicit ProductsRequest(std::set<std::string> productIdentifiers,
        std::string catalogPath = ProductCatalog::bundledPath());

    ProductsRequestDelegate* delegate() const { return m_delegate; }
    void setDelegate(ProductsRequestDelegate* delegate) { m_delegate = delegate; }
    const std::set<std::string>& productIdentifiers() const { return m_identifiers; }

    void start();
    // The delegate hears nothing more.
    void cancel();

private:
    void answer();

    std::set<std::string> m_identifiers;
    std::string m_catalogPath;
    ProductsRequestDelegate* m_delegate = nullptr;
    bool m_started = false;
    bool m_cancelled = false;
};

} // namespace platform
