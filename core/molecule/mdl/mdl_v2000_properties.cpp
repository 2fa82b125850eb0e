/*
 * Reads the property lines of a V2000 molfile into the molecule being built. apply matches each
 * line's opening characters against a table of tags and calls the matching reader. Each reader
 * takes its values from fixed columns and checks every item before it changes anything. Charge,
 * isotope, R-group and attachment-point lines set atom values. S-group lines work through a table
 * indexed by the file's S-group numbers: an "M  STY" line must create an entry before label, list,
 * text or hierarchy lines can name it, and lines for S-groups of unread types are passed over.
 * Once the block is read, check_sgroups, make_repeating_groups and check_block_masses run in that
 * order.
 */
#include "core/molecule/mdl/mdl_v2000_properties.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "core/molecule/errors.h"
#include "core/molecule/mdl/mdl_columns.h"
#include "core/molecule/mdl/mdl_keywords.h"
#include "core/molecule/mdl/mdl_sgroup_checks.h"
#include "core/molecule/model/molecule.h"

namespace quorvane {
namespace {

using mdl::column_double;
using mdl::column_field;
using mdl::column_int;
using mdl::column_rest;

// The S-group labels that the three columns of an "M  SLB" value hold.
constexpr int kLargestSgroupLabel = 999;

// Passed to add_abbreviation and add_annotation when an "M  STY" line creates an S-group, before
// any later line for that S-group has been read.
const std::string kAbbreviationPlaceholder = "<Abb>";
const std::string kAnnotationPlaceholder = "<Ann>";

// Column, counted from 1 as the column helpers take it, where item k's first field begins. Each
// item is a blank and two 3-column fields with a blank between them, so item 0's fields are 11-13
// and 15-17, and item 1 starts at 19.
std::size_t item_start(int k) {
    return 11 + 8 * static_cast<std::size_t>(k);
}

// Counted lines: a count in columns 7-9, then items of 8 columns, each holding
// two 3-column fields. A line that ends before the last item its count gives is refused as
// such, before any item is read.
int item_count(const std::string& line, int most, const std::string& subject) {
    // The count comes first, so a count outside 1..most is refused before the line's length is
    // looked at.
    const int count = column_int(line, 7, 9);
    check_range<MdlReaderError>(count, 1, most, subject);
    // An item is on the line when its second field starts on it, or right after its end.
    const auto held = [&line](int k) { return item_start(k) + 3 <= line.size(); };
    // Item starts grow with k, so checking only the last item covers all of them. Example: count 3
    // on a 25-character line. Item 2 needs 27 + 3 = 30 <= 25, which fails. The loop then finds
    // items 0 (14 <= 25) and 1 (22 <= 25) and stops at 2, so the message says the line holds 2
    // items.
    throw_unless<MdlReaderError>(held(count - 1), [&] {
        int items = 0;
        while (items < count && held(items)) {
            ++items;
        }
        return subject + " is " + std::to_string(count) + ", but the line of " +
               std::to_string(line.size()) + " characters holds " + std::to_string(items) +
               (items == 1 ? " item" : " items") + " (8 columns each from column 10).";
    });
    return count;
}

// Atom or S-group number of item k, taken from columns item_start(k) to item_start(k) + 2.
int first_number(const std::string& line, int k) {
    return column_int(line, item_start(k), item_start(k) + 2);
}

// Item k's second field as raw text, for S-group type codes.
std::string second_field(const std::string& line, int k) {
    return column_field(line, item_start(k) + 4, item_start(k) + 6);
}

// The same columns as second_field, read as a number.
int second_number(const std::string& line, int k) {
    return column_int(line, item_start(k) + 4, item_start(k) + 6);
}

// S-group lists: the S-group index in columns 8-10, a count in 11-13, then
// numbers of 4 columns from column 14 on.
int list_count(const std::string& line, const std::string& subject) {
    // At most 15 numbers fit on a list line; 0 or a negative count is refused as well.
    const int count = column_int(line, 11, 13);
    check_range<MdlReaderError>(count, 1, 15, subject);
    return count;
}

// Number k of a list, in columns 15-17, 19-21, and so on. Each field has a blank before it, so
// column 14 is that blank for k = 0.
int list_number(const std::string& line, int k) {
    const std::size_t start = 15 + 4 * static_cast<std::size_t>(k);
    return column_int(line, start, start + 2);
}

// The atoms or bonds of an S-group list, each number looked up as it is read.
template <class LookUp>
auto listed_items(const std::string& line, const std::string& subject, LookUp look_up) {
    // Every number is looked up before the vector is returned, so a bad number throws before the
    // caller attaches anything. Example: count 2 reads columns 15-17 and 19-21.
    const int count = list_count(line, subject);
    std::vector<decltype(look_up(0))> items;
    for (int k = 0; k < count; ++k) {
        items.push_back(look_up(list_number(line, k)));
    }
    return items;
}

// A carriage return inside a line survives reading but would end the line it is written on.
std::string single_line(std::string text) {
    // The text is passed through unchanged when it holds no carriage return.
    throw_unless<MdlReaderError>(text.find('\r') == std::string::npos,
                                 "Sgroup text holds a carriage return, which a molfile line "
                                 "cannot carry.");
    return text;
}

// S-group texts: the text from column 12 to the end of the line.
std::string sgroup_text(const std::string& line) {
    // Everything from column 12 on, with no trimming. Trailing blanks therefore stay part of the
    // text.
    return single_line(column_rest(line, 12));
}

bool has_tag(const std::string& line, std::string_view tag) {
    // A prefix match, so the line may continue past the tag with any characters.
    return line.starts_with(tag);
}

}  // namespace

// Looks for the first tag the line starts with and calls its member function on the whole line. If
// one tag were a prefix of another, the entry listed first would win. Lines with a recognised tag
// either return true or throw, never false.
bool V2000Properties::apply(const std::string& line) {
    using Handler = void (V2000Properties::*)(const std::string&);
    struct Tag {
        std::string_view tag;
        Handler handler;
    };
    // Static table of member-function pointers, built once for all calls.
    static constexpr Tag kTags[] = {
        {mdl::kChg, &V2000Properties::read_charges},
        {mdl::kIso, &V2000Properties::read_isotopes},
        {mdl::kRgp, &V2000Properties::read_rgroups},
        {mdl::kApo, &V2000Properties::read_attachment_points},
        {mdl::kSty, &V2000Properties::read_sgroup_types},
        {mdl::kSlb, &V2000Properties::read_sgroup_labels},
        {mdl::kSal, &V2000Properties::read_sgroup_atoms},
        {mdl::kSbl, &V2000Properties::read_sgroup_bonds},
        {mdl::kSmt, &V2000Properties::read_subscript},
        {mdl::kScl, &V2000Properties::read_group_class},
        {mdl::kSbv, &V2000Properties::read_bond_vector},
        {mdl::kSap, &V2000Properties::read_sgroup_attachments},
        {mdl::kSdt, &V2000Properties::read_field_name},
        {mdl::kSed, &V2000Properties::read_data_text},
        {mdl::kSpl, &V2000Properties::read_hierarchy},
    };
    for (const Tag& tag : kTags) {
        if (has_tag(line, tag.tag)) {
            (this->*tag.handler)(line);
            return true;
        }
    }
    // Display and layout details that follow from the structure.
    for (std::string_view ignored : {mdl::kSds, mdl::kSdd, mdl::kSdi, mdl::kSpa, mdl::kScn}) {
        if (has_tag(line, ignored)) {
            return true;
        }
    }
    // The caller then tries the other kinds of line it accepts.
    return false;
}

Atom* V2000Properties::atom(int number, const std::string& subject) const {
    return mdl::numbered_atom(molecule_, number, subject);
}

// Every bond lookup here reports its failures under the same subject.
Bond* V2000Properties::bond(int number) const {
    return mdl::numbered_bond(molecule_, number, "Bond number");
}

V2000Properties::SgroupEntry& V2000Properties::entry(int index) {
    // Only "M  STY" lines grow the table, so any index above its size has never been typed. An
    // index inside the table can still name an empty entry: a gap left by resizing, or a type that
    // is not read.
    check_range<MdlReaderError>(index, 1, static_cast<long long>(sgroups_.size()), "Sgroup number");
    // File indexes start at 1; the table starts at 0.
    return sgroups_[static_cast<std::size_t>(index - 1)];
}

V2000Properties::SgroupEntry& V2000Properties::entry_at(const std::string& line) {
    // The S-group index of list and text lines, in columns 8-10.
    return entry(column_int(line, 8, 10));
}

// The (atom, value) items of a counted line, every item checked before any is applied.
template <class CheckValue>
std::vector<std::pair<Atom*, int>> V2000Properties::atom_values(const std::string& line, int most,
                                                                const std::string& count_subject,
                                                                const std::string& atom_subject,
                                                                CheckValue check_value) const {
    // All atoms are resolved and all values checked before the vector is returned. A failing item
    // therefore leaves the molecule untouched by this line.
    const int count = item_count(line, most, count_subject);
    std::vector<std::pair<Atom*, int>> items;
    for (int k = 0; k < count; ++k) {
        Atom* listed = atom(first_number(line, k), atom_subject);
        const int value = second_number(line, k);
        // check_value throws to refuse a value; whatever it returns is ignored.
        check_value(value);
        items.emplace_back(listed, value);
    }
    return items;
}

// The first "M  CHG" or "M  ISO" line replaces what the atom block gave: atoms it does not
// list lose their block value.
void V2000Properties::replace_block_values(const std::vector<std::pair<Atom*, int>>& values,
                                           std::vector<Atom*>& block_atoms, bool& seen,
                                           int Atom::*field) {
    // The seen flag makes the reset happen once per reader. The first line of its kind clears
    // every atom-block value; later lines only add to or overwrite the listed atoms. Example: the
    // block gave atom 2 +1 and atom 5 -1, and the first CHG line lists only atom 5 with -2. The
    // result is atom 2 at 0 and atom 5 at -2.
    if (!seen) {
        for (Atom* block_atom : block_atoms) {
            block_atom->*field = 0;
        }
        // Emptying the list also marks the block values as replaced, which is what
        // check_block_masses tests for masses.
        block_atoms.clear();
        seen = true;
    }
    // An atom listed again, on this line or a later one, takes the value given last.
    for (auto [listed, value] : values) {
        listed->*field = value;
    }
}

void V2000Properties::read_charges(const std::string& line) {
    // Up to 8 items per line; charges outside the shared charge range are refused.
    const auto charges =
        atom_values(line, 8, "Charge line item count", "Charge line; atom number", [](int charge) {
            check_range<MdlReaderError>(charge, mdl::kLowestCharge, mdl::kHighestCharge,
                                        "Charge line: charge value");
        });
    replace_block_values(charges, block_charged_, charges_seen_, &Atom::charge);
}

void V2000Properties::read_isotopes(const std::string& line) {
    // 0 leaves the natural isotope; a negative number has no meaning and no way back out.
    const auto isotopes = atom_values(
        line, 8, "ISOtope line; item count", "ISOtope line; atom number", [](int mass_number) {
            check_range<MdlReaderError>(mass_number, 0, mdl::kLargestMassNumber,
                                        "ISOtope line; mass number");
        });
    replace_block_values(isotopes, block_mass_, isotopes_seen_, &Atom::isotope);
}

void V2000Properties::read_rgroups(const std::string& line) {
    // Labels 1..32; each atom is handed to the molecule with its label.
    const auto rgroups = atom_values(line, 8, "RGP line item count", "Atom number", [](int label) {
        check_range<MdlReaderError>(label, 1, 32, "R-group label");
    });
    for (auto [ratom, label] : rgroups) {
        molecule_.add_rgroup_atom(label, ratom, false);
    }
}

void V2000Properties::read_attachment_points(const std::string& line) {
    // At most 2 items per line, each with value 1, 2 or 3.
    const auto points = atom_values(line, 2, "APO count", "APO atom number", [](int value) {
        check_range<MdlReaderError>(value, 1, 3, "APO number");
    });
    // The lines of a file make one list: a point given on a later line would otherwise replace
    // the one given before, and a residue be joined at the wrong atom.
    attachment_items_ += static_cast<int>(points.size());
    // The running total over all APO lines must stay within the two points.
    check_range<MdlReaderError>(attachment_items_, 1, 2, "APO count");
    // Working on a copy keeps attachment_atoms_ unchanged until every item of the line has passed.
    std::array<Atom*, 2> given = attachment_atoms_;
    for (const auto& item : points) {
        Atom* const point = item.first;
        const int value = item.second;
        // Value 3 marks an atom that is both attachment points.
        for (std::size_t slot = 0; slot < given.size(); ++slot) {
            // Bit 0 stands for point 1 and bit 1 for point 2. Value 1 fills slot 0, value 2 fills
            // slot 1, and value 3 fills both.
            if ((value & (1 << slot)) == 0) {
                continue;
            }
            throw_unless<MdlReaderError>(given[slot] == nullptr, [&] {
                return "Attachment point " + std::to_string(slot + 1) +
                       " is given more than once (atoms " + std::to_string(given[slot]->index + 1) +
                       " and " + std::to_string(point->index + 1) + ").";
            });
            given[slot] = point;
        }
    }
    // Slots filled by earlier lines are kept and set again on the molecule below, together with
    // the new ones.
    attachment_atoms_ = given;
    for (std::size_t slot = 0; slot < given.size(); ++slot) {
        if (given[slot] != nullptr) {
            molecule_.set_attachment_point(static_cast<int>(slot) + 1, given[slot]);
        }
    }
}

void V2000Properties::read_sgroup_types(const std::string& line) {
    // Up to 8 (index, type) items per line. The table is filled item by item, so an error partway
    // through leaves earlier items in place.
    const int count = item_count(line, 8, "Sgroup types, line item count");
    for (int k = 0; k < count; ++k) {
        const int index = first_number(line, k);
        throw_unless<MdlReaderError>(index > 0, "Sgroup number must be > 0.");
        const std::string type = second_field(line, k);
        // The index has at most three digits, so the table stays small.
        if (sgroups_.size() < static_cast<std::size_t>(index)) {
            sgroups_.resize(static_cast<std::size_t>(index));
        }
        SgroupEntry& sgroup = sgroups_[static_cast<std::size_t>(index - 1)];
        // Only these three types create anything. Any other type leaves its entry empty, and lines
        // for that entry are passed over.
        const bool known =
            type == mdl::kSuperatom || type == mdl::kRepeatingUnit || type == mdl::kData;
        // A second definition would leave the first S-group behind unfilled.
        throw_unless<MdlReaderError>(!known || sgroup.empty(), [&] {
            return "Sgroup " + std::to_string(index) + " is defined more than once.";
        });
        if (type == mdl::kSuperatom) {
            // A superatom gets an abbreviation with an empty class.
            sgroup.abbreviation = molecule_.add_abbreviation(kAbbreviationPlaceholder, "");
        } else if (type == mdl::kRepeatingUnit) {
            // A repeating unit gets an abbreviation with the repeating-unit class. read_hierarchy
            // later requires that class of a parent.
            sgroup.abbreviation = molecule_.add_abbreviation(kAbbreviationPlaceholder,
                                                             std::string(mdl::kRepeatingUnitClass));
        } else if (type == mdl::kData) {
            // A data S-group gets an annotation.
            sgroup.annotation = molecule_.add_annotation(kAnnotationPlaceholder, "");
        }
    }
}

void V2000Properties::read_sgroup_labels(const std::string& line) {
    const int count = item_count(line, 8, "Sgroup label list, line item count");
    for (int k = 0; k < count; ++k) {
        // entry throws for an index the table has not reached.
        SgroupEntry& sgroup = entry(first_number(line, k));
        const int label = second_number(line, k);
        // Entries of unread types take no label, and their label is not checked.
        if (sgroup.empty()) {
            continue;
        }
        // Labels must be positive. check_sgroups also caps them at 999 for S-groups that stay
        // S-groups.
        throw_unless<MdlReaderError>(label > 0, "Sgroup label must be > 0.");
        if (sgroup.abbreviation != nullptr) {
            sgroup.abbreviation->number = label;
        } else {
            sgroup.annotation->number = label;
        }
    }
}

// Atoms are appended, so several SAL lines for one S-group add up in file order.
void V2000Properties::read_sgroup_atoms(const std::string& line) {
    SgroupEntry& sgroup = entry_at(line);
    if (sgroup.empty()) {
        return;
    }
    const auto atoms = listed_items(line, "Sgroup atom list, line item count",
                                    [this](int number) { return atom(number, "Atom number"); });
    // Each non-empty entry holds exactly one of the two, since read_sgroup_types sets one or the
    // other.
    auto& target =
        sgroup.abbreviation != nullptr ? sgroup.abbreviation->atoms : sgroup.annotation->atoms;
    target.insert(target.end(), atoms.begin(), atoms.end());
}

void V2000Properties::read_sgroup_bonds(const std::string& line) {
    SgroupEntry& sgroup = entry_at(line);
    if (sgroup.empty()) {
        return;
    }
    // Every bond is resolved before any is attached.
    const auto bonds = listed_items(line, "Sgroup bond list, line item count",
                                    [this](int number) { return bond(number); });
    for (Bond* listed : bonds) {
        if (sgroup.abbreviation != nullptr) {
            // Bonds of an abbreviation become cross bonds with an empty label. An SAP line may
            // later set the label on the matching cross-bond vector.
            sgroup.abbreviation->add_cross_bond(listed, "");
        } else {
            // A data S-group keeps its bonds as a plain list.
            sgroup.annotation->bonds.push_back(listed);
        }
    }
}

// The abbreviation of the line's S-group; null for an S-group of another type, whose lines
// are passed over. A data S-group fails with the refusal.
Abbreviation* V2000Properties::abbreviation_at(const std::string& line, const char* refusal) {
    SgroupEntry& sgroup = entry_at(line);
    if (sgroup.empty()) {
        return nullptr;
    }
    throw_unless<MdlReaderError>(sgroup.abbreviation != nullptr, refusal);
    return sgroup.abbreviation;
}

// The same for the annotation of a data S-group.
Annotation* V2000Properties::annotation_at(const std::string& line, const char* refusal) {
    SgroupEntry& sgroup = entry_at(line);
    if (sgroup.empty()) {
        return nullptr;
    }
    throw_unless<MdlReaderError>(sgroup.annotation != nullptr, refusal);
    return sgroup.annotation;
}

void V2000Properties::read_subscript(const std::string& line) {
    if (Abbreviation* abbreviation =
            abbreviation_at(line,
                            "Sgroup subscript text is only applicable to multiple groups "
                            "('MUL' Sgroups) or abbreviations ('SUP' Sgroups).")) {
        // The text from column 12 on replaces the abbreviation's label.
        abbreviation->label = sgroup_text(line);
    }
}

void V2000Properties::read_group_class(const std::string& line) {
    if (Abbreviation* abbreviation = abbreviation_at(
            line,
            "Sgroup abbreviation class is only applicable to abbreviations ('SUP' Sgroups).")) {
        // This sets the class that read_hierarchy compares against the repeating-unit class.
        abbreviation->group_class = sgroup_text(line);
    }
}

void V2000Properties::read_bond_vector(const std::string& line) {
    if (abbreviation_at(
            line, "Sgroup bond vector is only applicable to abbreviations ('SUP' Sgroups).") ==
        nullptr) {
        return;
    }
    // Resolved only to refuse a bond number outside the bond block.
    bond(column_int(line, 12, 14));
    // Checked only: the vectors follow from the coordinates.
    column_double(line, 15, 24);
    column_double(line, 25, 34);
}

void V2000Properties::read_sgroup_attachments(const std::string& line) {
    SgroupEntry& sgroup = entry_at(line);
    if (sgroup.empty()) {
        return;
    }
    // Up to 6 items of 11 columns each, starting at column 15.
    const int count = column_int(line, 11, 13);
    check_range<MdlReaderError>(count, 1, 6, "Sgroup APO list, line item count");
    std::vector<std::pair<Atom*, std::string>> attachments;
    for (int k = 0; k < count; ++k) {
        // Item k's atom is in start..start+2, the leaving atom in start+4..start+6 and the
        // identifier in start+8..start+9. Example: k = 1 gives start 26, so the atom is 26-28, the
        // leaving atom 30-32 and the identifier 34-35.
        const std::size_t start = 15 + 11 * static_cast<std::size_t>(k);
        Atom* inside = atom(column_int(line, start, start + 2), "APO atom number");
        // Only abbreviations take attachment labels. The check sits after the first atom lookup,
        // so a bad atom number is reported first.
        throw_unless<MdlReaderError>(
            sgroup.abbreviation != nullptr,
            "Sgroup APO lists are only applicable to abbreviations ('SUP' Sgroups).");
        // The leaving atom and the identifier are optional at the end of the line.
        if (line.size() > start + 2) {
            // The leaving atom is only checked; its number is not kept.
            atom(column_int(line, start + 4, start + 6), "Leaving group atom number");
        }
        std::string identifier;
        if (line.size() > start + 6) {
            identifier = column_field(line, start + 8, start + 9);
        }
        // Identifiers of one character or of three or more are refused.
        throw_unless<MdlReaderError>(identifier.empty() || identifier.size() == 2, [&] {
            return "Sgroup APO identifier must be 2 characters or empty ('" + identifier + "').";
        });
        attachments.emplace_back(inside, identifier);
    }
    // Labels are set only after every item has passed. Each cross-bond vector whose atom matches
    // takes the label, and an atom with no vector changes nothing.
    for (const auto& [inside, identifier] : attachments) {
        for (CrossBondVector& vector : sgroup.abbreviation->cross_bond_vectors) {
            if (vector.atom == inside) {
                vector.label = identifier;
            }
        }
    }
}

void V2000Properties::read_field_name(const std::string& line) {
    if (Annotation* annotation = annotation_at(
            line,
            "Sgroup field descriptions are not applicable to abbreviations ('SUP' Sgroups).")) {
        // Columns 12-41 hold at most 30 characters; trailing blanks are dropped.
        annotation->field_name = single_line(mdl::trim_right(column_field(line, 12, 41)));
    }
}

void V2000Properties::read_data_text(const std::string& line) {
    Annotation* annotation =
        annotation_at(line, "Sgroup data text is not applicable to abbreviations ('SUP' Sgroups).");
    if (annotation == nullptr) {
        return;
    }
    std::string data = sgroup_text(line);
    // The writer uses the same limit, so the data text can be written back.
    throw_unless<MdlReaderError>(data.size() <= mdl::kLongestSgroupData, [&] {
        return "Sgroup data text of " + std::to_string(data.size()) +
               " characters is longer than the " + std::to_string(mdl::kLongestSgroupData) +
               " characters a data line is written with.";
    });
    annotation->data = std::move(data);
}

void V2000Properties::read_hierarchy(const std::string& line) {
    // Each item pairs a child index (first field) with a parent index (second field).
    const int count = item_count(line, 8, "Sgroup hierarchy list, line item count");
    for (int k = 0; k < count; ++k) {
        const int child_index = first_number(line, k);
        const int parent_index = second_number(line, k);
        // Both entries must exist, be filled, and be a data S-group child and a repeating-unit
        // parent.
        SgroupEntry& child = entry(child_index);
        SgroupEntry& parent = entry(parent_index);
        throw_unless<MdlReaderError>(!child.empty(), "Sgroup hierarchy child number invalid.");
        throw_unless<MdlReaderError>(!parent.empty(), "Sgroup hierarchy parent number invalid.");
        throw_unless<MdlReaderError>(child.annotation != nullptr,
                                     "Sgroup hierarchy child link is not an annotation.");
        throw_unless<MdlReaderError>(parent.abbreviation != nullptr,
                                     "Sgroup hierarchy parent link is not an abbreviation.");
        // A parent is accepted only when its class equals the repeating-unit class.
        throw_unless<MdlReaderError>(parent.abbreviation->group_class == mdl::kRepeatingUnitClass,
                                     "Sgroup hierarchy parent link is not an SRU abbreviation.");
        // Each link consumes both S-groups, so neither may take part in another.
        for (const auto& [index, sgroup] :
             {std::pair{child_index, &child}, {parent_index, &parent}}) {
            // The index is copied into the lambda, which only runs to build the error message.
            throw_unless<MdlReaderError>(!sgroup->linked, [number = index] {
                return "Sgroup " + std::to_string(number) +
                       " is named in more than one hierarchy link.";
            });
            sgroup->linked = true;
        }
        // The pair is turned into a repeating group by make_repeating_groups.
        hierarchy_.emplace_back(parent.abbreviation, child.annotation);
    }
}

// Works through the whole table once every property line has been read. Empty entries are skipped,
// and data S-groups get only the label check.
void V2000Properties::check_sgroups() const {
    for (std::size_t i = 0; i < sgroups_.size(); ++i) {
        const SgroupEntry& sgroup = sgroups_[i];
        // S-groups made after a label of 999 are numbered beyond it.
        if (!sgroup.empty() && !sgroup.linked) {
            check_range<MdlReaderError>(sgroup.abbreviation != nullptr ? sgroup.abbreviation->number
                                                                       : sgroup.annotation->number,
                                        1, kLargestSgroupLabel, "S-group number");
        }
        const Abbreviation* abbreviation = sgroup.abbreviation;
        if (abbreviation == nullptr) {
            continue;
        }
        // File index of this S-group, used in the check messages.
        const int index = static_cast<int>(i) + 1;
        // Bonds listed before the atoms that they cross from.
        mdl::check_cross_bonds<MdlReaderError>(abbreviation->atoms, abbreviation->cross_bonds,
                                               index);
        // A linked entry that holds an abbreviation is a hierarchy parent.
        if (sgroups_[i].linked) {
            // The bracket check needs the two cross bonds, so their count is tested first.
            throw_unless<MdlReaderError>(abbreviation->cross_bonds.size() == 2,
                                         "Repeating groups that do not have exactly two cross "
                                         "bonds are not supported.");
            mdl::check_repeating_group_brackets<MdlReaderError>(abbreviation->cross_bonds[0],
                                                                abbreviation->cross_bonds[1]);
        } else {
            // Unlinked abbreviations stay abbreviations, so the attachment-label and vector checks
            // apply to them.
            mdl::check_attachment_labels<MdlReaderError>(*abbreviation, index);
            mdl::check_cross_bond_vectors<MdlReaderError>(*abbreviation);
        }
    }
}

// Each recorded pair becomes one repeating group built from the abbreviation and the annotation,
// and both are then taken out of the molecule's lists. The reader runs check_sgroups first, so
// each pair has passed its checks. Clearing hierarchy_ means a second call does nothing.
void V2000Properties::make_repeating_groups() {
    for (auto [abbreviation, annotation] : hierarchy_) {
        molecule_.add_repeating_group(std::make_unique<RepeatingGroup>(*abbreviation, *annotation));
        erase_item(molecule_.annotations, annotation);
        erase_item(molecule_.abbreviations, abbreviation);
    }
    hierarchy_.clear();
}

void V2000Properties::check_block_masses() const {
    // block_mass_ is emptied by the first "M  ISO" line. Anything left in it means the atom block
    // marked masses that no such line replaced.
    throw_unless<MdlReaderError>(block_mass_.empty(), [&] {
        return "CTAB contains mass-diff annotations, but there are no '" + std::string(mdl::kIso) +
               "' property lines. Vantrel does not support isotopes annotated only in the atom "
               "block (very old V2000 format).";
    });
}

}  // namespace quorvane
