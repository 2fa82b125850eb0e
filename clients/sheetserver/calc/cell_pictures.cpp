#include "clients/sheetserver/calc/cell_pictures.h"

#include <malloc.h>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XDevice.hpp>
#include <com/sun/star/awt/XToolkit.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XChild.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/io/XOutputStream.hpp>
#include <com/sun/star/io/XSequenceOutputStream.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/ActivationEvent.hpp>
#include <com/sun/star/sheet/XActivationBroadcaster.hpp>
#include <com/sun/star/sheet/XActivationEventListener.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/ChangesEvent.hpp>
#include <com/sun/star/util/XChangesListener.hpp>
#include <com/sun/star/util/XChangesNotifier.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XModifyBroadcaster.hpp>
#include <com/sun/star/util/XModifyListener.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implbase3.hxx>
#include <rtl/ref.hxx>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <set>
#include <vector>

#include "clients/sheetserver/calc/active_sheet.h"
#include "clients/sheetserver/calc/addin_values.h"
#include "clients/sheetserver/cell_renderer_object.h"

namespace quorvane::sheetserver {

namespace dispid = sheetserver::renderer_dispid;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

const OUString kShapePrefix = "vantrel:";
// Posted to the event thread when a workbook whose pictures were held closes.
const std::string kTrimEvent = "documents closed";
// Posted to the event thread when the office tells of a change: the server is asked for a redraw
// there, since a call of the server waits while it draws a picture for the event thread.
const std::string kChangedEvent = "documents changed";

// The largest size in pixels that a picture declares to the office. The office paints a
// bitmap of a vector picture at its declared size (at the screen's resolution) whenever it
// needs one: the replacement image a saved document carries, an autosave, the clipboard. A
// drawable of the X11 display holds at most 32,767 pixels a side, as does a cairo surface,
// while a long chain in a row is millions of pixels wide; this leaves room for a screen of
// 768 dots per inch.
constexpr double kLargestDeclaredSide = 4096;

class ChangeListener
    : public cppu::WeakImplHelper3<css::util::XModifyListener, css::util::XChangesListener,
                                   css::sheet::XActivationEventListener> {
  public:
    ChangeListener(CellPictures& pictures, std::string key)
        : pictures_(pictures), key_(std::move(key)) {}
    void SAL_CALL modified(const css::lang::EventObject&) override {
        pictures_.document_modified();
    }
    // The cells of an edit, where the office tells them (typed, pasted, rows inserted).
    void SAL_CALL changesOccurred(const css::util::ChangesEvent& event) override {
        std::vector<Reference<css::table::XCellRange>> cells;
        for (const auto& change : event.Changes) {
            Reference<css::table::XCellRange> range(change.ReplacedElement, UNO_QUERY);
            if (range.is()) {
                cells.push_back(range);
            }
        }
        pictures_.cells_changed(key_, cells);
    }
    // Another sheet shown: its pictures that waited on its page go onto their cells.
    void SAL_CALL activeSpreadsheetChanged(const css::sheet::ActivationEvent&) override {
        pictures_.document_modified();
    }
    void SAL_CALL disposing(const css::lang::EventObject& event) override {
        pictures_.forget(event.Source);
    }

  private:
    CellPictures& pictures_;
    std::string key_;
};

// Work for the office's main thread; the waiting thread learns when it has run. Once the
// office ends, its main thread runs no more callbacks: the waiting thread then gives up on work
// not begun, which is never run after that, since what it refers to is gone.
class MainThreadWork : public cppu::WeakImplHelper1<css::awt::XCallback> {
  public:
    explicit MainThreadWork(std::function<void()> work) : work_(std::move(work)) {}
    void SAL_CALL notify(const css::uno::Any&) override {
        {
            std::lock_guard lock(mutex_);
            if (abandoned_) {
                return;
            }
            begun_ = true;
        }
        try {
            work_();
        } catch (...) {
            // A document closing meanwhile, say: the next redraw looks again.
        }
        std::lock_guard lock(mutex_);
        done_ = true;
        finished_.notify_all();
    }
    // True once the work has run; false when the office ended before it began.
    bool wait(const std::atomic<bool>& ending) {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (ending && !begun_) {
                abandoned_ = true;
                return false;
            }
            finished_.wait_for(lock, std::chrono::milliseconds(100));
        }
        return true;
    }

  private:
    std::function<void()> work_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool begun_ = false, done_ = false, abandoned_ = false;
};

std::string document_key(const Reference<css::beans::XPropertySet>& document) {
    OUString key;
    document->getPropertyValue("RuntimeUID") >>= key;
    return utf8(key);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The names that the renderer lists as due, one a line.
std::set<std::string> due_names(const std::string& listing) {
    std::set<std::string> names;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find("\r\n", start);
        end = end == std::string::npos ? listing.size() : end;
        if (end > start) {
            names.insert(lower(listing.substr(start, end - start)));
        }
        start = end + 2;
    }
    return names;
}

// Each sheet of the document with its draw page, which holds the sheet's pictures.
std::vector<SheetPage> sheets_of(const Reference<css::uno::XInterface>& document) {
    Reference<css::sheet::XSpreadsheetDocument> spreadsheet(document, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
    Reference<css::drawing::XDrawPagesSupplier> supplier(document, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> pages(supplier->getDrawPages(), UNO_QUERY_THROW);
    std::vector<SheetPage> result;
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
        result.push_back(
            {Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(i), UNO_QUERY_THROW),
             Reference<css::drawing::XShapes>(pages->getByIndex(i), UNO_QUERY_THROW)});
    }
    return result;
}

std::string cell_text(const Reference<css::table::XCell>& cell) {
    return utf8(Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->getString());
}

// A picture that no cell of its sheet calls for any more (its formula cleared, its picture
// renamed or moved to another sheet) goes: it shows an input the sheet no longer has.
void remove_unclaimed(const Reference<css::drawing::XShapes>& page,
                      const std::vector<PictureCell>& cells) {
    std::set<std::string> claimed;
    for (const PictureCell& cell : cells) {
        claimed.insert(lower(picture_name(cell.argument)));
    }
    for (sal_Int32 i = page->getCount() - 1; i >= 0; --i) {
        Reference<css::container::XNamed> named(page->getByIndex(i), UNO_QUERY);
        if (named.is() && named->getName().startsWith(kShapePrefix) &&
            claimed.count(lower(utf8(named->getName().copy(kShapePrefix.getLength())))) == 0) {
            page->remove(Reference<css::drawing::XShape>(named, UNO_QUERY_THROW));
        }
    }
}

Reference<css::drawing::XShape> shape_named(const Reference<css::drawing::XShapes>& page,
                                            const OUString& name) {
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        Reference<css::container::XNamed> named(page->getByIndex(i), UNO_QUERY);
        if (named.is() && named->getName() == name) {
            return Reference<css::drawing::XShape>(named, UNO_QUERY);
        }
    }
    return {};
}

template <class Type>
Type property(const Reference<css::uno::XInterface>& object, const OUString& name) {
    Type value{};
    Reference<css::beans::XPropertySet>(object, UNO_QUERY_THROW)->getPropertyValue(name) >>= value;
    return value;
}

// Whether a cell of that size (as Calc gives it) lies in a hidden or filtered row, or a hidden
// column: Calc gives it a side of one unit.
bool hidden(const css::awt::Size& cell) {
    return cell.Width <= 1 || cell.Height <= 1;
}

// The cell's size at its row's own height and its column's own width: a hidden cell's picture
// is drawn with the detail the cell shows once its row is shown again, or wherever the file is
// opened.
BoxSize own_size(const Reference<css::table::XCell>& cell) {
    const auto size = property<css::awt::Size>(cell, "Size");
    BoxSize box{size.Width, size.Height};
    if (!hidden(size)) {
        return box;
    }
    const auto address =
        Reference<css::sheet::XCellAddressable>(cell, UNO_QUERY_THROW)->getCellAddress();
    const Reference<css::table::XColumnRowRange> lines(
        Reference<css::sheet::XSheetCellRange>(cell, UNO_QUERY_THROW)->getSpreadsheet(),
        UNO_QUERY_THROW);
    if (box.height <= 1) {
        const Reference<css::uno::XInterface> row(lines->getRows()->getByIndex(address.Row),
                                                  UNO_QUERY_THROW);
        box.height = property<sal_Int32>(row, "Height");
    }
    if (box.width <= 1) {
        const Reference<css::uno::XInterface> column(
            lines->getColumns()->getByIndex(address.Column), UNO_QUERY_THROW);
        box.width = property<sal_Int32>(column, "Width");
    }
    return box;
}

// Puts the shape onto its cell at the picture's size scaled into the cell; a shape already so
// placed is left alone, so that a refit does not itself count as a change.
//
// A shape that was on its cell when the row was hidden (or filtered out) is left as Calc keeps
// it: at the row's own size, not shown, printed or exported, and written so into a file, so that
// the row shown again, or the file opened elsewhere, shows the whole picture. Fitted to the
// hidden cell it would shrink to one unit. A shape new to a hidden cell still takes the cell's
// size: one placed or anchored there at its full size is taken by Calc as the next shown row's,
// or made unsaveable.
void fit_to_cell(const Reference<css::drawing::XShape>& shape,
                 const Reference<css::table::XCell>& cell, BoxSize picture, bool on_cell_before) {
    const auto cell_size = property<css::awt::Size>(cell, "Size");
    if (on_cell_before && hidden(cell_size)) {
        return;
    }
    const auto position = property<css::awt::Point>(cell, "Position");
    const BoxSize size = fitted({cell_size.Width, cell_size.Height}, picture);
    const css::awt::Size current = shape->getSize();
    const css::awt::Point placed = shape->getPosition();
    if (current.Width != size.width || current.Height != size.height) {
        shape->setSize(css::awt::Size(size.width, size.height));
    }
    if (placed.X != position.X || placed.Y != position.Y) {
        shape->setPosition(position);
    }
}

// The picture's proportions as the office loaded it. Not its size in pixels: for a vector
// picture that asks the office to paint it into a bitmap first, which for a large picture
// takes seconds and the memory of every pixel.
BoxSize picture_size(const Reference<css::graphic::XGraphic>& graphic, BoxSize drawn) {
    const auto size = property<css::awt::Size>(graphic, "Size100thMM");
    return size.Width > 0 && size.Height > 0 ? BoxSize{size.Width, size.Height} : drawn;
}

css::beans::PropertyValue property_value(const OUString& name, const css::uno::Any& value) {
    css::beans::PropertyValue result;
    result.Name = name;
    result.Value = value;
    return result;
}

css::uno::Sequence<sal_Int8> bytes_of(const std::string& text) {
    return css::uno::Sequence<sal_Int8>(reinterpret_cast<const sal_Int8*>(text.data()),
                                        static_cast<sal_Int32>(text.size()));
}

// The SVG text of the graphic as the office keeps it: an SVG's own text, also through saving
// and loading a document, which it writes back unchanged; empty for any other graphic.
css::uno::Sequence<sal_Int8> svg_of(const Reference<css::uno::XComponentContext>& context,
                                    const Reference<css::graphic::XGraphicProvider>& provider,
                                    const Reference<css::graphic::XGraphic>& graphic) {
    if (!graphic.is() || property<OUString>(graphic, "MimeType") != "image/svg+xml") {
        return {};
    }
    Reference<css::io::XSequenceOutputStream> written(
        context->getServiceManager()->createInstanceWithContext(
            "com.sun.star.io.SequenceOutputStream", context),
        UNO_QUERY_THROW);
    const css::beans::PropertyValue store[] = {
        property_value("OutputStream",
                       css::uno::Any(Reference<css::io::XOutputStream>(written, UNO_QUERY_THROW))),
        property_value("MimeType", css::uno::Any(OUString("image/svg+xml")))};
    provider->storeGraphic(graphic, css::uno::Sequence<css::beans::PropertyValue>(store, 2));
    return written->getWrittenBytes();
}

std::string_view text_of(const css::uno::Sequence<sal_Int8>& bytes) {
    return {reinterpret_cast<const char*>(bytes.getConstArray()),
            static_cast<std::size_t>(bytes.getLength())};
}

Reference<css::graphic::XGraphicProvider> graphic_provider(
    const Reference<css::uno::XComponentContext>& context) {
    return Reference<css::graphic::XGraphicProvider>(
        context->getServiceManager()->createInstanceWithContext(
            "com.sun.star.graphic.GraphicProvider", context),
        UNO_QUERY_THROW);
}

// The office's screen in pixels per metre, at least the 96 dots per inch of Calc's 100 %.
long screen_pixels_per_metre(const Reference<css::uno::XComponentContext>& context) {
    constexpr long kLeast = 3780;
    try {
        Reference<css::awt::XToolkit> toolkit(
            context->getServiceManager()->createInstanceWithContext("com.sun.star.awt.Toolkit",
                                                                    context),
            UNO_QUERY_THROW);
        const auto device = toolkit->createScreenCompatibleDevice(1, 1);
        return device.is() ? std::max<long>(kLeast, device->getInfo().PixelPerMeterX) : kLeast;
    } catch (const css::uno::Exception&) {
        return kLeast;
    }
}

// The documents that the work finds unmodified keep that state: pictures drawn into a
// workbook are not a change of the user's, and closing a workbook only opened must not ask
// to save it. Run on the main thread, where no user edits meanwhile.
void keeping_unmodified(const std::vector<Reference<css::uno::XInterface>>& documents,
                        const std::function<void()>& work) {
    std::vector<Reference<css::util::XModifiable>> unmodified;
    for (const auto& document : documents) {
        Reference<css::util::XModifiable> modifiable(document, UNO_QUERY);
        try {
            if (modifiable.is() && !modifiable->isModified()) {
                unmodified.push_back(modifiable);
            }
        } catch (const css::uno::RuntimeException&) {
            // Closed meanwhile.
        }
    }
    const auto restore = [&unmodified] {
        for (const auto& modifiable : unmodified) {
            try {
                modifiable->setModified(false);
            } catch (const css::uno::Exception&) {
                // Closed meanwhile, or it refuses: a later save asks, as before.
            }
        }
    };
    try {
        work();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// The add-in's own changes of shapes (a new picture's name, title and description, a picture
// drawn again, a refit) are none of the user's steps: on the undo list, the user's Undo would
// take them back before the user's own, and an undone naming leaves an unnamed copy of the
// picture beside the one the next redraw places.
class UndoListsLocked {
  public:
    explicit UndoListsLocked(const std::vector<Reference<css::uno::XInterface>>& documents) {
        for (const auto& document : documents) {
            const Reference<css::document::XUndoManagerSupplier> supplier(document, UNO_QUERY);
            try {
                if (supplier.is()) {
                    Reference<css::document::XUndoManager> undo = supplier->getUndoManager();
                    undo->lock();
                    locked_.push_back(std::move(undo));
                }
            } catch (const css::uno::RuntimeException&) {
                // Closed meanwhile.
            }
        }
    }
    ~UndoListsLocked() {
        for (const auto& undo : locked_) {
            try {
                undo->unlock();
            } catch (const css::uno::Exception&) {
                // Closed meanwhile, or its lock already let go by the office.
            }
        }
    }
    UndoListsLocked(const UndoListsLocked&) = delete;
    UndoListsLocked& operator=(const UndoListsLocked&) = delete;

  private:
    std::vector<Reference<css::document::XUndoManager>> locked_;
};

std::string detail_key(const std::string& document, const OUString& shape) {
    return document + '\n' + utf8(shape);
}

bool same_cell(const Reference<css::table::XCell>& a, const Reference<css::table::XCell>& b) {
    Reference<css::sheet::XCellAddressable> first(a, UNO_QUERY), second(b, UNO_QUERY);
    if (!first.is() || !second.is()) {
        return false;
    }
    const auto x = first->getCellAddress(), y = second->getCellAddress();
    return x.Sheet == y.Sheet && x.Column == y.Column && x.Row == y.Row;
}

// A picture on the page and the cell it is anchored to (none: anchored to the page).
struct PlacedPicture {
    Reference<css::drawing::XShape> shape;
    Reference<css::table::XCell> anchor;
};

// The cells of the sheet that call for each picture, by name in lower case.
using ClaimingCells = std::map<std::string, std::vector<Reference<css::table::XCell>>>;

ClaimingCells claiming_cells(const std::vector<PictureCell>& cells) {
    ClaimingCells claimed;
    for (const PictureCell& cell : cells) {
        claimed[lower(picture_name(cell.argument))].push_back(cell.cell);
    }
    return claimed;
}

bool claims(const ClaimingCells& claimed, const std::string& name,
            const Reference<css::table::XCell>& anchor) {
    const auto cells = claimed.find(name);
    return cells != claimed.end() &&
           std::any_of(cells->second.begin(), cells->second.end(),
                       [&](const auto& cell) { return same_cell(cell, anchor); });
}

// The add-in's pictures on the page, one of each name (in lower case, without the prefix). Calc
// can leave two of one name, as when it moves a picture cell the way a drag moves it: the one
// on a cell that calls for it is kept, the others go.
std::map<std::string, PlacedPicture> one_picture_each(const Reference<css::drawing::XShapes>& page,
                                                      const ClaimingCells& claimed) {
    std::map<std::string, PlacedPicture> kept;
    std::vector<Reference<css::drawing::XShape>> copies;
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        Reference<css::container::XNamed> named(page->getByIndex(i), UNO_QUERY);
        if (!named.is() || !named->getName().startsWith(kShapePrefix)) {
            continue;
        }
        const std::string name = lower(utf8(named->getName().copy(kShapePrefix.getLength())));
        PlacedPicture picture{Reference<css::drawing::XShape>(named, UNO_QUERY_THROW), {}};
        picture.anchor = property<Reference<css::table::XCell>>(picture.shape, "Anchor");
        const auto [held, first] = kept.emplace(name, picture);
        if (first) {
            continue;
        }
        const bool better =
            !claims(claimed, name, held->second.anchor) && claims(claimed, name, picture.anchor);
        copies.push_back(better ? held->second.shape : picture.shape);
        if (better) {
            held->second = picture;
        }
    }
    for (const auto& copy : copies) {
        page->remove(copy);
    }
    return kept;
}

// The picture's shape on the page (found there), when it is to be kept. One on a sheet shown
// that is not anchored to a cell, having waited on the page, is taken off for a new one: anchored
// as it is, it still makes a save endless, and taken off the page and added again it leaves a copy
// behind.
Reference<css::drawing::XShape> shape_to_keep(const Reference<css::drawing::XShapes>& page,
                                              const Reference<css::drawing::XShape>& shape,
                                              bool sheet_shown) {
    if (!shape.is() || !sheet_shown ||
        property<Reference<css::table::XCell>>(shape, "Anchor").is()) {
        return shape;
    }
    page->remove(shape);
    return {};
}

enum class Placing { kept, due, held };

// Whether the cell's picture is to be placed: due when it has none, or one on the page or on a
// cell that does not call for it, where it may be anchored now (anchorable: its sheet shown or
// the document about to be written). Held back while the cell is hidden: a picture placed on a
// hidden cell lands on the next row shown, and one left elsewhere shows on another cell.
Placing placing_of(const Reference<css::table::XCell>& cell, const std::string& name,
                   const ClaimingCells& claimed, std::map<std::string, PlacedPicture>& placed,
                   const Reference<css::drawing::XShapes>& page, bool anchorable) {
    const auto at = placed.find(name);
    if (at != placed.end() && claims(claimed, name, at->second.anchor)) {
        return Placing::kept;
    }
    if (hidden(property<css::awt::Size>(cell, "Size"))) {
        if (at != placed.end()) {
            page->remove(at->second.shape);
            placed.erase(at);
        }
        return Placing::held;
    }
    return at == placed.end() || at->second.anchor.is() || anchorable ? Placing::due
                                                                      : Placing::kept;
}

}  // namespace

CellPictures::CellPictures(const Reference<css::uno::XComponentContext>& context,
                           SharedServer& server, std::function<Launch()> launch)
    : context_(context),
      main_thread_(context->getServiceManager()->createInstanceWithContext(
                       "com.sun.star.awt.AsyncCallback", context),
                   UNO_QUERY_THROW),
      server_(server),
      drawers_(std::move(launch)),
      index_(context) {}

OUString CellPictures::image(const Reference<css::beans::XPropertySet>& document,
                             const OUString& name, const OUString& molecule) {
    const std::string key = document_key(document);
    adopt(document);
    index_.called(key, picture_name(utf8(name)));
    sheetserver::Value result;
    try {
        result = server_.invoke(Target::Renderer, dispid::VANTREL_IMAGE,
                                {key, utf8(name), utf8(molecule)});
    } catch (const CallFailed&) {
        // A refused picture is due all the same: its old picture goes.
        document_changed();
        throw;
    }
    // Calculated by the add-in's own look, which reads the pictures due after it: no redraw of
    // its own, which would look again at every picture.
    if (!placing_) {
        server_.invoke(Target::Renderer, dispid::RequestUpdate, {});
    }
    return result_as<OUString>(result);
}

void CellPictures::document_changed() {
    try {
        server_.invoke(Target::Renderer, dispid::RequestUpdate, {});
    } catch (const CallFailed&) {
        // No redraw this time; the next change asks again.
    }
}

void CellPictures::document_modified() {
    // The add-in's own placing, fitting and marking unmodified needs no redraw of its own: one
    // would look at every picture after each picture placed. One asked already and not yet
    // passed on covers this change too.
    if (!placing_ && !change_posted_.exchange(true)) {
        server_.post_event(kChangedEvent);
    }
}

void CellPictures::cells_changed(const std::string& key,
                                 const std::vector<Reference<css::table::XCellRange>>& cells) {
    if (!placing_) {
        index_.reported(key, cells);
    }
}

void CellPictures::own_change(const std::vector<Reference<css::uno::XInterface>>& documents,
                              const std::function<void()>& work) {
    placing_ = true;
    try {
        const UndoListsLocked undo_lists(documents);
        keeping_unmodified(documents, work);
    } catch (...) {
        placing_ = false;
        throw;
    }
    placing_ = false;
}

void CellPictures::redraw_soon() {
    server_.post_event("documents redraw");
}

bool CellPictures::adopt(const Reference<css::uno::XInterface>& document) {
    const Reference<css::sheet::XSpreadsheetDocument> spreadsheet(document, UNO_QUERY);
    const Reference<css::beans::XPropertySet> properties(document, UNO_QUERY);
    if (!spreadsheet.is() || !properties.is() || ending_) {
        return false;
    }
    const std::string key = document_key(properties);
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        known = documents_.count(key) != 0;
        documents_[key] = document;
    }
    if (!known) {
        index_.watch(key);
        const rtl::Reference<ChangeListener> listener(new ChangeListener(*this, key));
        Reference<css::util::XModifyBroadcaster>(document, UNO_QUERY_THROW)
            ->addModifyListener(listener.get());
        const Reference<css::util::XChangesNotifier> notifier(document, UNO_QUERY);
        if (notifier.is()) {
            notifier->addChangesListener(listener.get());
        }
    }
    watch_view(key, document);
    return true;
}

void CellPictures::watch_view(const std::string& key,
                              const Reference<css::uno::XInterface>& document) {
    const Reference<css::frame::XModel> model(document, UNO_QUERY);
    const Reference<css::sheet::XActivationBroadcaster> view(
        model.is() ? model->getCurrentController() : nullptr, UNO_QUERY);
    if (!view.is()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        auto& watched = views_[key];
        const Reference<css::uno::XInterface> same(view, UNO_QUERY);
        if (std::find(watched.begin(), watched.end(), same) != watched.end()) {
            return;
        }
        watched.push_back(same);
    }
    const rtl::Reference<ChangeListener> listener(new ChangeListener(*this, key));
    view->addActivationEventListener(listener.get());
}

void CellPictures::bring_in(const Reference<css::uno::XInterface>& document) {
    if (!adopt(document)) {
        return;
    }
    const std::string key = document_key(Reference<css::beans::XPropertySet>(document, UNO_QUERY));
    std::vector<DueCell> cells;
    own_change({document}, [&] {
        std::vector<Drawing> drawings = find_due({key}, cells, true);
        // The office waits: the pictures are drawn several at once, then placed.
        drawers_.draw_all(
            server_, drawing_mutex_, drawings.size(),
            [&](SharedServer& server, std::size_t i) { return draw_with(server, drawings[i]); });
        place_on_cells(document, drawings, cells);
        // The helpers do not keep the document's list: what its reading listed is drawn now,
        // and the office, busy with this save, calculated nothing since.
        if (!drawings.empty() &&
            std::all_of(drawings.begin(), drawings.end(),
                        [](const Drawing& drawing) { return drawing.drawn; })) {
            try {
                server_.invoke(Target::Renderer, dispid::ClearInvalidatedGuids, {key});
            } catch (const CallFailed&) {
                // Listed still: the next redraw draws them again, as they are.
            }
        }
    });
}

void CellPictures::end() {
    ending_ = true;
    drawers_.shut_down();
    std::map<std::string, Reference<css::uno::XInterface>> documents;
    std::map<std::string, std::vector<Reference<css::uno::XInterface>>> views;
    {
        std::lock_guard lock(mutex_);
        documents.swap(documents_);
        views.swap(views_);
    }
    documents.clear();
    views.clear();
    details_.clear();
}

void CellPictures::forget(const Reference<css::uno::XInterface>& document) {
    std::vector<std::string> keys;
    std::map<std::string, std::vector<Reference<css::uno::XInterface>>> views;
    {
        std::lock_guard lock(mutex_);
        for (auto entry = documents_.begin(); entry != documents_.end();) {
            if (entry->second == document) {
                keys.push_back(entry->first);
                views.insert(views_.extract(entry->first));
                entry = documents_.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (const std::string& key : keys) {
        index_.forget(key);
    }
    // Its shapes and what they show go now, not at the next redraw of another document: with
    // the office's lock held, as the redraw's turns hold it.
    if (forget_closed_details()) {
        server_.post_event(kTrimEvent);
    }
}

std::vector<std::string> CellPictures::known_keys() {
    std::vector<std::string> keys;
    std::lock_guard lock(mutex_);
    for (const auto& entry : documents_) {
        keys.push_back(entry.first);
    }
    return keys;
}

std::vector<Reference<css::uno::XInterface>> CellPictures::known_documents() {
    std::vector<Reference<css::uno::XInterface>> documents;
    std::lock_guard lock(mutex_);
    for (const auto& entry : documents_) {
        documents.push_back(entry.second);
    }
    return documents;
}

bool CellPictures::on_main_thread(const std::function<void()>& work) {
    if (ending_) {
        return false;
    }
    rtl::Reference<MainThreadWork> call(new MainThreadWork(work));
    try {
        main_thread_->addCallback(Reference<css::awt::XCallback>(call.get()), css::uno::Any());
    } catch (const css::uno::Exception&) {
        return false;  // the office is shutting down
    }
    return call->wait(ending_);
}

void CellPictures::on_event(const std::string& event) {
    if (event == kTrimEvent) {
        give_back_memory();
        return;
    }
    if (event == kChangedEvent) {
        change_posted_ = false;  // a change from now on is asked for again
        document_changed();
        return;
    }
    if (event.size() < 7 || event.compare(event.size() - 7, 7, " redraw") != 0) {
        return;
    }
    std::vector<Drawing> drawings;
    if (!on_main_thread([&] {
            own_change(known_documents(), [&] {
                due_cells_.clear();
                drawings = find_due(known_keys(), due_cells_, false);
            });
        }) ||
        drawings.empty()) {
        return;
    }
    // Each picture placed as soon as it is drawn, in a turn of the main thread of its own, so
    // that Calc handles its events between them.
    for (Drawing& drawing : drawings) {
        draw(drawing);
        if (!on_main_thread([&] {
                own_change(known_documents(), [&] {
                    try {
                        place(drawing, due_cells_);
                    } catch (const css::uno::Exception&) {
                        // Its document closing meanwhile; the others go on.
                    }
                });
            })) {
            return;
        }
    }
    on_main_thread([&] { due_cells_.clear(); });
}

// The pictures of a closed workbook leave the office's heap full of free pages, hundreds of
// megabytes for a few thousand pictures, which the allocator keeps from the system. They are
// given back once the office has finished the close, a turn of its main thread later.
void CellPictures::give_back_memory() {
    if (on_main_thread([] {})) {
        malloc_trim(0);
    }
}

std::set<std::string> CellPictures::listed_due(const std::string& key) {
    try {
        const auto listing = server_.invoke(Target::Renderer, dispid::GetInvalidatedGuids, {key});
        const auto* text = std::get_if<std::string>(&listing);
        return due_names(text != nullptr ? *text : "");
    } catch (const CallFailed&) {
        return {};  // those without a picture only, this time
    }
}

std::vector<CellPictures::Drawing> CellPictures::find_due(const std::vector<std::string>& keys,
                                                          std::vector<DueCell>& cells,
                                                          bool for_writing) {
    forget_closed_details();
    std::vector<Drawing> drawings;
    for (const std::string& key : keys) {
        Reference<css::uno::XInterface> document;
        {
            std::lock_guard lock(mutex_);
            const auto found = documents_.find(key);
            if (found != documents_.end()) {
                document = found->second;
            }
        }
        if (!document.is()) {
            continue;
        }
        try {
            for (Drawing& drawing : find_due_in(key, document, cells, for_writing)) {
                drawings.push_back(std::move(drawing));
            }
        } catch (const css::uno::Exception&) {
            // A document closing meanwhile; its pictures go with it.
        }
    }
    return drawings;
}

std::vector<CellPictures::Drawing> CellPictures::find_due_in(
    const std::string& key, const Reference<css::uno::XInterface>& document,
    std::vector<DueCell>& cells, bool for_writing) {
    struct SheetCells {
        SheetPage sheet;
        std::vector<PictureCell> cells;
        std::vector<bool> failing;
        std::set<std::string> due;   // rasters to draw finer, and cells without a picture
        std::set<std::string> held;  // hidden cells without a picture on them
    };
    std::vector<SheetCells> sheets;
    PictureLook look =
        index_.look(key, Reference<css::sheet::XSpreadsheetDocument>(document, UNO_QUERY_THROW));
    // An edit that changed no picture cell leaves the pages as they were: only the pictures
    // whose input changed, which their calls list, are due. Anything else (a picture cell come,
    // gone or renamed, a row's height, a column's width, a shape, a save) is looked at in every
    // picture of the document.
    const bool whole = for_writing || look.changed || look.quiet;
    const std::vector<SheetPage> pages = sheets_of(document);
    for (std::size_t i = 0; i < pages.size() && i < look.cells.size(); ++i) {
        const SheetPage& sheet = pages[i];
        SheetCells found{sheet, std::move(look.cells[i]), {}, {}, {}};
        ClaimingCells claimed;
        std::map<std::string, PlacedPicture> placed;
        if (whole) {
            remove_unclaimed(sheet.page, found.cells);
            claimed = claiming_cells(found.cells);
            placed = one_picture_each(sheet.page, claimed);
            found.due = refit(key, sheet.page);
        }
        const bool anchorable =
            whole && (for_writing || sheet_shown(document, static_cast<sal_Int32>(i)));
        for (const PictureCell& cell : found.cells) {
            // Calc calculates a changed cell only when something needs its value, such as a
            // window that shows it: one out of view, or in a document without a window, would
            // keep the picture of its earlier input. Its state is asked for here, which
            // calculates it, and its picture call lists it as due.
            found.failing.push_back(cell.cell->getError() != 0);
            const std::string name = lower(picture_name(cell.argument));
            if (!whole) {
                continue;
            }
            const Placing placing =
                placing_of(cell.cell, name, claimed, placed, sheet.page, anchorable);
            if (placing == Placing::held) {
                found.held.insert(name);
            } else if (placing == Placing::due || placed_from_other_input(key, cell)) {
                found.due.insert(name);
            }
        }
        sheets.push_back(std::move(found));
    }
    // Read after the calculation above, so that it holds what that listed.
    const std::set<std::string> listed = listed_due(key);
    std::vector<Drawing> drawings;
    for (const SheetCells& sheet : sheets) {
        for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
            const PictureCell& found = sheet.cells[i];
            const std::string name = picture_name(found.argument);
            if ((listed.count(lower(name)) == 0 && sheet.due.count(lower(name)) == 0) ||
                sheet.held.count(lower(name)) != 0) {
                continue;
            }
            if (sheet.failing[i]) {
                // A failing cell shows no picture, nor the one of what it held before.
                const auto shape = shape_named(sheet.sheet.page, kShapePrefix + from_utf8(name));
                if (shape.is()) {
                    sheet.sheet.page->remove(shape);
                }
                continue;
            }
            Drawing drawing;
            drawing.cell = cells.size();
            drawing.key = key;
            drawing.argument = found.argument;
            drawing.text = cell_text(found.cell);
            drawing.detail = detail_of_cell(found.cell);
            drawings.push_back(std::move(drawing));
            cells.push_back({document, sheet.sheet.page, found.cell});
        }
    }
    return drawings;
}

// A drawing of the cell's earlier input may be on its way to the page, taken off the server's
// list already, while the office writes the document: the picture placed on the cell is what
// tells which input it shows.
bool CellPictures::placed_from_other_input(const std::string& key, const PictureCell& cell) {
    const auto found =
        details_.find(detail_key(key, kShapePrefix + from_utf8(picture_name(cell.argument))));
    if (found == details_.end() || !found->second.input || !found->second.shape.is()) {
        return false;
    }
    // Another cell of the same picture name is not this one's.
    return same_cell(property<Reference<css::table::XCell>>(found->second.shape, "Anchor"),
                     cell.cell) &&
           *found->second.input != cell_text(cell.cell);
}

void CellPictures::draw(Drawing& drawing) {
    std::lock_guard lock(drawing_mutex_);
    draw_with(server_, drawing);
}

bool CellPictures::draw_with(SharedServer& server, Drawing& drawing) {
    try {
        DrawnPicture drawn =
            draw_picture(server, {drawing.key, drawing.argument, drawing.text, drawing.detail},
                         kLargestDeclaredSide);
        drawing.size = drawn.size;
        drawing.svg = std::move(drawn.svg);
        drawing.drawn = true;
    } catch (const CallFailed&) {
        // Refused, or no server answered: not drawn until the sheet changes again.
    }
    return drawing.drawn;
}

Reference<css::drawing::XShape> CellPictures::placed_shape(
    const std::string& key, const Reference<css::drawing::XShapes>& page, const OUString& name) {
    // The shape placed last is found at once, where a page of thousands of pictures is searched
    // for long; one the user renamed, removed or moved to another page is not it.
    const auto held = details_.find(detail_key(key, name));
    if (held != details_.end() && held->second.shape.is()) {
        const Reference<css::container::XChild> child(held->second.shape, UNO_QUERY);
        const Reference<css::container::XNamed> named(held->second.shape, UNO_QUERY);
        try {
            if (child.is() && named.is() && named->getName() == name &&
                Reference<css::uno::XInterface>(child->getParent(), UNO_QUERY) ==
                    Reference<css::uno::XInterface>(page, UNO_QUERY)) {
                return held->second.shape;
            }
        } catch (const css::uno::RuntimeException&) {
            // Gone with its page: searched for.
        }
    }
    return shape_named(page, name);
}

void CellPictures::place(const Drawing& drawing, const std::vector<DueCell>& cells) {
    if (!drawing.drawn || drawing.cell >= cells.size()) {
        return;
    }
    const DueCell& due = cells[drawing.cell];
    // A cell changed since it was read is due again by its own picture call; its picture may
    // also have been placed meanwhile, before a save: an older one never replaces it.
    if (cell_text(due.cell) != drawing.text) {
        return;
    }
    const Reference<css::graphic::XGraphicProvider> provider = graphic_provider(context_);
    const OUString shape_name = kShapePrefix + from_utf8(picture_name(drawing.argument));
    // A picture drawn again keeps its shape; only a new one gets a shape of its own.
    const bool waiting = !sheet_shown(due.document, due.cell);
    Reference<css::drawing::XShape> shape =
        shape_to_keep(due.page, placed_shape(drawing.key, due.page, shape_name), !waiting);
    const bool known = shape.is();
    const bool on_cell =
        known && same_cell(property<Reference<css::table::XCell>>(shape, "Anchor"), due.cell);
    // A picture given a hidden cell lands on the next row shown: it comes once its row is shown.
    if (!on_cell && hidden(property<css::awt::Size>(due.cell, "Size"))) {
        if (known) {
            due.page->remove(shape);
        }
        return;
    }
    if (!known) {
        Reference<css::lang::XMultiServiceFactory> factory(due.document, UNO_QUERY_THROW);
        shape.set(factory->createInstance("com.sun.star.drawing.GraphicObjectShape"),
                  UNO_QUERY_THROW);
        due.page->add(shape);
    }
    Reference<css::beans::XPropertySet> properties(shape, UNO_QUERY_THROW);
    // Only what differs is set, so that a picture that is right already changes nothing.
    if (!known || text_of(svg_of(context_, provider,
                                 property<Reference<css::graphic::XGraphic>>(shape, "Graphic"))) !=
                      drawing.svg) {
        const css::uno::Any bytes(bytes_of(drawing.svg));
        const Reference<css::io::XInputStream> stream(
            context_->getServiceManager()->createInstanceWithArgumentsAndContext(
                "com.sun.star.io.SequenceInputStream", css::uno::Sequence<css::uno::Any>(&bytes, 1),
                context_),
            UNO_QUERY_THROW);
        const css::beans::PropertyValue load[] = {
            property_value("InputStream", css::uno::Any(stream))};
        properties->setPropertyValue("Graphic",
                                     css::uno::Any(provider->queryGraphic(
                                         css::uno::Sequence<css::beans::PropertyValue>(load, 1))));
    }
    if (!on_cell && !waiting) {
        properties->setPropertyValue("Anchor", css::uno::Any(due.cell));
    }
    // Measured as the refit measures it, so that the refit finds it fitted.
    const auto graphic = property<Reference<css::graphic::XGraphic>>(shape, "Graphic");
    fit_to_cell(shape, due.cell, picture_size(graphic, drawing.size), on_cell);
    details_[detail_key(drawing.key, shape_name)] = {raster_pixels(drawing.svg), drawing.detail,
                                                     shape, drawing.text};
    if (!known) {
        // Last: a shape found by its name is complete.
        Reference<css::container::XNamed>(shape, UNO_QUERY_THROW)->setName(shape_name);
    }
}

// The drawings of a sheet not shown are placed with the sheet shown for a moment, once for all of
// them (they come sheet by sheet), so that the document is written with each on its cell.
void CellPictures::place_on_cells(const Reference<css::uno::XInterface>& document,
                                  const std::vector<Drawing>& drawings,
                                  const std::vector<DueCell>& cells) {
    const auto sheet_of = [&](const Drawing& drawing) {
        return Reference<css::sheet::XCellAddressable>(cells[drawing.cell].cell, UNO_QUERY_THROW)
            ->getCellAddress()
            .Sheet;
    };
    for (std::size_t first = 0, end = 0; first < drawings.size(); first = end) {
        end = first + 1;
        while (end < drawings.size() && sheet_of(drawings[end]) == sheet_of(drawings[first])) {
            ++end;
        }
        try {
            with_sheet_shown(document, cells[drawings[first].cell].cell, [&] {
                for (std::size_t i = first; i < end; ++i) {
                    try {
                        place(drawings[i], cells);
                    } catch (const css::uno::Exception&) {
                        // The others go on.
                    }
                }
            });
        } catch (const css::uno::Exception&) {
            // Its window closing meanwhile; the other sheets go on.
        }
    }
}

CellPictures::PictureDetail& CellPictures::detail_of(
    const std::string& key, const OUString& shape,
    const Reference<css::graphic::XGraphic>& graphic) {
    const std::string name = detail_key(key, shape);
    auto found = details_.find(name);
    if (found == details_.end()) {
        const auto svg = svg_of(context_, graphic_provider(context_), graphic);
        found =
            details_
                .emplace(name, PictureDetail{raster_pixels(text_of(svg)), {0, 0}, {}, std::nullopt})
                .first;
    }
    return found->second;
}

bool CellPictures::forget_closed_details() {
    std::vector<PictureDetail> closed;  // let go of after the lock: the office's objects
    std::lock_guard lock(mutex_);
    for (auto entry = details_.begin(); entry != details_.end();) {
        const bool open = documents_.count(entry->first.substr(0, entry->first.find('\n'))) != 0;
        if (!open) {
            closed.push_back(std::move(entry->second));
        }
        entry = open ? std::next(entry) : details_.erase(entry);
    }
    return !closed.empty();
}

BoxSize CellPictures::detail_of_cell(const Reference<css::table::XCell>& cell) {
    if (pixels_per_metre_ == 0) {
        pixels_per_metre_ = screen_pixels_per_metre(context_);
    }
    return detail_pixels(own_size(cell), pixels_per_metre_);
}

std::set<std::string> CellPictures::refit(const std::string& key,
                                          const Reference<css::drawing::XShapes>& page) {
    std::set<std::string> coarse;
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        Reference<css::container::XNamed> named(page->getByIndex(i), UNO_QUERY);
        if (!named.is() || !named->getName().startsWith(kShapePrefix)) {
            continue;
        }
        Reference<css::drawing::XShape> shape(named, UNO_QUERY_THROW);
        const auto cell = property<Reference<css::table::XCell>>(shape, "Anchor");
        const auto graphic = property<Reference<css::graphic::XGraphic>>(shape, "Graphic");
        if (!cell.is() || !graphic.is()) {
            continue;  // anchored to the page by the user, or not drawn yet
        }
        const BoxSize picture = picture_size(graphic, {1, 1});
        fit_to_cell(shape, cell, picture, true);
        const PictureDetail& held = detail_of(key, named->getName(), graphic);
        const BoxSize detail = detail_of_cell(cell);
        const BoxSize needed = fitted(detail, picture);
        // A pixel more either way is the rounding of a picture drawn for this detail.
        if (held.raster.width > 0 && !(held.asked == detail) &&
            (needed.width > held.raster.width + 1 || needed.height > held.raster.height + 1)) {
            coarse.insert(lower(utf8(named->getName().copy(kShapePrefix.getLength()))));
        }
    }
    return coarse;
}

}  // namespace quorvane::sheetserver
