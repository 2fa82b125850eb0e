/*
 * Filters grid records by a substructure query that is run through the plug-in, and remembers one
 * match result per record ID. SetQuery clears the cache, the stored query and the failure flag
 * before the plug-in sees the new query. IsMatch computes a result only when the record's ID is
 * not cached yet. Accepts wraps IsMatch for the record filter: it turns any exception into a
 * rejected record and reports at most one failure per query.
 */
#include "clients/admin/substructure_filter.h"

#include <QByteArray>
#include <exception>

#include "clients/admin/sss_plugin.h"
#include "clients/shared/client_error.h"

namespace quorvane::admin {

// Under AND NOT, the result depends on the criterion count: with the SSS criterion alone it is
// kEqual, and with a further Name criterion it is kNotEqual.
CriterionOperator SssOperatorKind(const TGridFilter& filter) {
    switch (filter.root) {
        case RootOperator::kAnd:
            return CriterionOperator::kNotEqual;
        case RootOperator::kOr:
        case RootOperator::kOrNot:
            return CriterionOperator::kEqual;
        case RootOperator::kAndNot:
            return filter.Criteria().size() <= 1 ? CriterionOperator::kEqual
                                                 : CriterionOperator::kNotEqual;
    }
    throw client::ClientError("Internal bug: Unexpected boolean Root operator.");
}

TSubstructureFilter::TSubstructureFilter(TSssPlugin& plugin, Transform transform,
                                         ErrorReport report)
    : plugin_(plugin), transform_(std::move(transform)), report_(std::move(report)) {}

std::string TSubstructureFilter::DecodeQuery(const QString& base64) {
    return QByteArray::fromBase64(base64.toLatin1()).toStdString();
}

void TSubstructureFilter::SetQuery(const std::string& molfile) {
    // A refused query leaves the plug-in without one, and the filter too.
    cache_.clear();
    // The query is cleared before the plug-in call and stored only after it, so a throwing plug-in
    // leaves Query() empty.
    query_.clear();
    error_reported_ = false;
    plugin_.SetQuery(molfile);
    query_ = QString::fromLatin1(QByteArray::fromStdString(molfile).toBase64());
}

bool TSubstructureFilter::IsMatch(const QString& id, const QString& structure) {
    if (structure.trimmed().isEmpty()) {
        return false;
    }
    const auto cached = cache_.constFind(id);
    if (cached != cache_.constEnd()) {
        return cached.value();
    }
    const std::string target = transform_(structure.toStdString());
    // A non-empty result from MapTarget counts as a hit.
    const bool match = !plugin_.MapTarget(target, 1).empty();
    // A throw above skips this insert, so failures are never cached.
    cache_.insert(id, match);
    return match;
}

bool TSubstructureFilter::Accepts(const QString& id, const QString& structure,
                                  RootOperator root) noexcept {
    try {
        // The != acts as XOR: a match under a NOT root gives false, and a miss gives true.
        return IsMatch(id, structure) != IsNotOperator(root);
    } catch (const std::exception& error) {
        report_once(error.what());
    } catch (...) {
        report_once("Unknown failure of the substructure search.");
    }
    return false;
}

void TSubstructureFilter::report_once(const char* text) noexcept {
    if (error_reported_) {
        return;
    }
    // The flag is set before the call, so a throwing report still counts as the one report.
    error_reported_ = true;
    try {
        report_(QString::fromUtf8(text));
    } catch (...) {
        // The report is a courtesy; the record is rejected either way.
    }
}

}  // namespace quorvane::admin
