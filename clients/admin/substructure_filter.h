#pragma once
// The substructure ("SSS") filter of the modification grid: the query, the match result of
// each modification already matched against it (by ID), and the record filter's decision.

#include <QHash>
#include <QString>
#include <functional>
#include <string>

#include "clients/admin/grid_filter.h"

namespace quorvane::admin {

class TSssPlugin;

// The operator that the SSS placeholder criterion shows in the filter text. Its value (the
// base64 query) never equals a stored structure, so the placeholder decides no row itself;
// the record filter does.
CriterionOperator SssOperatorKind(const TGridFilter& filter);

class TSubstructureFilter {
  public:
    // Gives the structure as matched: every "X" atom made a carbon.
    using Transform = std::function<std::string(const std::string& molfile)>;
    // Told of the first failure of a match under each query.
    using ErrorReport = std::function<void(const QString& text)>;

    TSubstructureFilter(TSssPlugin& plugin, Transform transform, ErrorReport report);

    // The query molfile in base64 (standard alphabet, no line breaks); empty until set.
    const QString& Query() const { return query_; }
    static std::string DecodeQuery(const QString& base64);
    // Hands the query to the plug-in and forgets every match result. Throws when the plug-in
    // refuses the query, which leaves no query.
    void SetQuery(const std::string& molfile);

    // Whether the record holds the query; cached by ID. A record without a structure never
    // does. Throws what the transform or the plug-in throws.
    bool IsMatch(const QString& id, const QString& structure);
    // The record filter: the match, negated under a NOT root operator. A failure rejects the
    // record, is not cached, and is reported once per query; nothing is thrown.
    bool Accepts(const QString& id, const QString& structure, RootOperator root) noexcept;

    void DropCacheEntry(const QString& id) { cache_.remove(id); }
    void ClearCache() { cache_.clear(); }
    int CacheSize() const { return static_cast<int>(cache_.size()); }

  private:
    void report_once(const char* text) noexcept;

    TSssPlugin& plugin_;
    Transform transform_;
    ErrorReport report_;
    QString query_;
    QHash<QString, bool> cache_;
    bool error_reported_ = false;
};

}  // namespace quorvane::admin
