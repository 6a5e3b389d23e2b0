#include "Platform/UI/TouchEvent.h"

#include "Platform/UI/View.h"

namespace platform {

TouchSet TouchEvent::touchesForView(const View* view) const
{
    TouchSet out;
    for (const auto& t : m_all)
        if (t->view().get() == view)
            out.push_back(t);
    return out;
}

} // namespace platform
