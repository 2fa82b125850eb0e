#include "clients/sheetserver/calc/cell_pictures.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XModifyBroadcaster.hpp>
#include <com/sun/star/util/XModifyListener.hpp>
#include <cppuhelper/implbase1.hxx>
#include <osl/file.hxx>

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "clients/sheetserver/calc/addin_values.h"
#include "clients/sheetserver/calc/picture_cells.h"
#include "clients/sheetserver/cell_renderer_object.h"

namespace quorvane::sheetserver {

namespace dispid = sheetserver::renderer_dispid;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

const OUString kShapePrefix = "vantrel:";

class ChangeListener : public cppu::WeakImplHelper1<css::util::XModifyListener> {
  public:
    explicit ChangeListener(CellPictures& pictures) : pictures_(pictures) {}
    void SAL_CALL modified(const css::lang::EventObject&) override { pictures_.document_changed(); }
    void SAL_CALL disposing(const css::lang::EventObject& event) override {
        pictures_.forget(event.Source);
    }

  private:
    CellPictures& pictures_;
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

// The picture argument's text: the text itself, or the text of the cell it names.
std::string argument_text(const Reference<css::sheet::XSpreadsheet>& sheet,
                          const PictureArgument& argument) {
    if (argument.is_text) {
        return argument.value;
    }
    try {
        Reference<css::table::XCellRange> range(sheet, UNO_QUERY_THROW);
        return cell_text(
            range->getCellRangeByName(from_utf8(argument.value))->getCellByPosition(0, 0));
    } catch (const css::uno::Exception&) {
        return "";  // not a cell of this sheet: no picture name
    }
}

std::vector<PictureCell> picture_cells(const Reference<css::sheet::XSpreadsheet>& sheet) {
    std::vector<PictureCell> found;
    Reference<css::sheet::XCellRangesQuery> query(sheet, UNO_QUERY_THROW);
    const auto ranges = query->queryContentCells(css::sheet::CellFlags::FORMULA);
    for (const auto& address : ranges->getRangeAddresses()) {
        for (sal_Int32 row = address.StartRow; row <= address.EndRow; ++row) {
            for (sal_Int32 column = address.StartColumn; column <= address.EndColumn; ++column) {
                Reference<css::table::XCell> cell = sheet->getCellByPosition(column, row);
                const auto argument = picture_argument(utf8(cell->getFormula()));
                if (argument) {
                    found.push_back({cell, argument_text(sheet, *argument)});
                }
            }
        }
    }
    return found;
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

// Puts the shape onto its cell at the picture's size scaled into the cell; a shape already so
// placed is left alone, so that a refit does not itself count as a change.
void fit_to_cell(const Reference<css::drawing::XShape>& shape,
                 const Reference<css::table::XCell>& cell, BoxSize picture) {
    const auto cell_size = property<css::awt::Size>(cell, "Size");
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

// The picture's size in pixels as the office loaded it; the drawn size when it tells none.
BoxSize picture_size(const Reference<css::graphic::XGraphic>& graphic, BoxSize drawn) {
    const auto pixels = property<css::awt::Size>(graphic, "SizePixel");
    return pixels.Width > 0 && pixels.Height > 0 ? BoxSize{pixels.Width, pixels.Height} : drawn;
}

// Every picture of the sheet fitted to its cell as the cell stands now.
void refit(const Reference<css::drawing::XShapes>& page) {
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
        fit_to_cell(shape, cell, picture_size(graphic, {1, 1}));
    }
}

css::beans::PropertyValue property_value(const OUString& name, const css::uno::Any& value) {
    css::beans::PropertyValue result;
    result.Name = name;
    result.Value = value;
    return result;
}

}  // namespace

CellPictures::CellPictures(const Reference<css::uno::XComponentContext>& context,
                           SharedServer& server)
    : context_(context), server_(server) {}

OUString CellPictures::image(const Reference<css::beans::XPropertySet>& document,
                             const OUString& name, const OUString& molecule) {
    const std::string key = document_key(document);
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        known = documents_.count(key) != 0;
        documents_[key] = document;
    }
    if (!known) {
        Reference<css::util::XModifyBroadcaster> broadcaster(document, UNO_QUERY_THROW);
        broadcaster->addModifyListener(new ChangeListener(*this));
    }
    const sheetserver::Value result =
        server_.invoke(Target::Renderer, dispid::VANTREL_IMAGE, {key, utf8(name), utf8(molecule)});
    server_.invoke(Target::Renderer, dispid::RequestUpdate, {});
    return result_as<OUString>(result);
}

void CellPictures::document_changed() {
    try {
        server_.invoke(Target::Renderer, dispid::RequestUpdate, {});
    } catch (const CallFailed&) {
        // No redraw this time; the next change asks again.
    }
}

void CellPictures::forget(const Reference<css::uno::XInterface>& document) {
    std::lock_guard lock(mutex_);
    for (auto entry = documents_.begin(); entry != documents_.end();) {
        entry = entry->second == document ? documents_.erase(entry) : std::next(entry);
    }
}

void CellPictures::on_event(const std::string& event) {
    if (event.size() < 7 || event.compare(event.size() - 7, 7, " redraw") != 0) {
        return;
    }
    std::map<std::string, Reference<css::uno::XInterface>> documents;
    {
        std::lock_guard lock(mutex_);
        documents = documents_;
    }
    for (const auto& [key, document] : documents) {
        try {
            redraw(key, document);
        } catch (const css::uno::Exception&) {
            // A document closing meanwhile; its pictures go with it.
        }
    }
}

void CellPictures::redraw(const std::string& key, const Reference<css::uno::XInterface>& document) {
    const auto listing = server_.invoke(Target::Renderer, dispid::GetInvalidatedGuids, {key});
    const auto* text = std::get_if<std::string>(&listing);
    const std::set<std::string> due = due_names(text != nullptr ? *text : "");
    for (const SheetPage& sheet : sheets_of(document)) {
        if (!due.empty()) {
            for (const PictureCell& found : picture_cells(sheet.sheet)) {
                if (due.count(lower(picture_name(found.argument))) != 0) {
                    place(key, document, sheet.page, found);
                }
            }
        }
        refit(sheet.page);
    }
}

void CellPictures::place(const std::string& key, const Reference<css::uno::XInterface>& document,
                         const Reference<css::drawing::XShapes>& page, const PictureCell& found) {
    const std::string file = std::get<std::string>(server_.invoke(
        Target::Renderer, dispid::GetCellGraphicsMaxRes,
        {key, found.argument, cell_text(found.cell), picture_options(found.argument)}));
    const BoxSize drawn{std::get<std::int32_t>(server_.output(Target::Renderer, 1)),
                        std::get<std::int32_t>(server_.output(Target::Renderer, 2))};
    OUString url;
    osl::FileBase::getFileURLFromSystemPath(from_utf8(file), url);
    const css::beans::PropertyValue load[] = {property_value("URL", css::uno::Any(url)),
                                              property_value("LoadAsLink", css::uno::Any(false))};
    Reference<css::graphic::XGraphicProvider> provider(
        context_->getServiceManager()->createInstanceWithContext(
            "com.sun.star.graphic.GraphicProvider", context_),
        UNO_QUERY_THROW);
    const auto graphic =
        provider->queryGraphic(css::uno::Sequence<css::beans::PropertyValue>(load, 2));

    const OUString shape_name = kShapePrefix + from_utf8(picture_name(found.argument));
    // A picture drawn again keeps its shape; only a new one gets a shape of its own.
    Reference<css::drawing::XShape> shape = shape_named(page, shape_name);
    if (!shape.is()) {
        Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
        shape.set(factory->createInstance("com.sun.star.drawing.GraphicObjectShape"),
                  UNO_QUERY_THROW);
        page->add(shape);
    }
    Reference<css::beans::XPropertySet> properties(shape, UNO_QUERY_THROW);
    properties->setPropertyValue("Graphic", css::uno::Any(graphic));
    properties->setPropertyValue("Anchor", css::uno::Any(found.cell));
    fit_to_cell(shape, found.cell, picture_size(graphic, drawn));
    // Last: a shape found by its name is complete.
    Reference<css::container::XNamed>(shape, UNO_QUERY_THROW)->setName(shape_name);
}

}  // namespace quorvane::sheetserver
