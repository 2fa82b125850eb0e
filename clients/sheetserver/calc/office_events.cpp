#include "clients/sheetserver/calc/office_events.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/DocumentEvent.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/frame/XTerminateListener.hpp>
#include <cppuhelper/implbase2.hxx>
#include <rtl/ref.hxx>

#include <array>
#include <atomic>

namespace quorvane::sheetserver {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using rtl::OUString;

// A document that has just become one to watch, or has a new window.
constexpr std::array kStarted = {"OnNew", "OnCreate", "OnLoad", "OnViewCreated"};
// The office is about to write the document or print it; an autosave and an export are copies.
constexpr std::array kAboutToWrite = {"OnSave", "OnSaveAs", "OnCopyTo", "OnSaveTo", "OnPrint"};

template <std::size_t N>
bool one_of(const OUString& name, const std::array<const char*, N>& names) {
    for (const char* known : names) {
        if (name.equalsAscii(known)) {
            return true;
        }
    }
    return false;
}

class OfficeEvents : public cppu::WeakImplHelper2<css::document::XDocumentEventListener,
                                                  css::frame::XTerminateListener> {
  public:
    OfficeEvents(CellPictures& pictures, SharedServer& server)
        : pictures_(pictures), server_(server) {}

    void SAL_CALL documentEventOccured(const css::document::DocumentEvent& event) override {
        if (ended_) {
            return;
        }
        try {
            if (one_of(event.EventName, kAboutToWrite)) {
                pictures_.bring_in(event.Source);
            } else if (one_of(event.EventName, kStarted) && pictures_.adopt(event.Source)) {
                pictures_.redraw_soon();  // its picture cells without a picture are due
            }
        } catch (...) {
            // The document goes as it is; a save or print is never stopped by its pictures, and
            // nothing but a UNO exception may reach the office.
        }
    }

    void SAL_CALL queryTermination(const css::lang::EventObject&) override {}
    // Called once every document is closed, before the office's last steps.
    void SAL_CALL notifyTermination(const css::lang::EventObject&) override {
        ended_ = true;
        try {
            pictures_.end();
            server_.shut_down();
        } catch (...) {
            // The office ends all the same.
        }
    }
    void SAL_CALL disposing(const css::lang::EventObject&) override {}

  private:
    CellPictures& pictures_;
    SharedServer& server_;
    std::atomic<bool> ended_{false};
};

void adopt_open_documents(const Reference<css::frame::XDesktop>& desktop, CellPictures& pictures) {
    const Reference<css::container::XEnumerationAccess> components(desktop->getComponents(),
                                                                   UNO_QUERY);
    if (!components.is()) {
        return;
    }
    const Reference<css::container::XEnumeration> each = components->createEnumeration();
    while (each.is() && each->hasMoreElements()) {
        Reference<css::uno::XInterface> document(each->nextElement(), UNO_QUERY);
        if (pictures.adopt(document)) {
            pictures.redraw_soon();
        }
    }
}

}  // namespace

void watch_office(const Reference<css::uno::XComponentContext>& context, CellPictures& pictures,
                  SharedServer& server) {
    const rtl::Reference<OfficeEvents> events(new OfficeEvents(pictures, server));
    try {
        const Reference<css::document::XDocumentEventBroadcaster> broadcaster(
            context->getValueByName("/singletons/com.sun.star.frame.theGlobalEventBroadcaster"),
            UNO_QUERY);
        if (broadcaster.is()) {
            broadcaster->addDocumentEventListener(
                Reference<css::document::XDocumentEventListener>(events.get()));
        }
        const Reference<css::frame::XDesktop> desktop(
            context->getServiceManager()->createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                    context),
            UNO_QUERY);
        if (desktop.is()) {
            desktop->addTerminateListener(Reference<css::frame::XTerminateListener>(events.get()));
            adopt_open_documents(desktop, pictures);
        }
    } catch (...) {
        // An office without them (a converter, say): pictures come from their calls alone.
    }
}

}  // namespace quorvane::sheetserver
