#pragma once
// IAttributeSource: the attribute file of a theme as the theme reaches it — the MID link of a MIF
// theme or the dBASE table of a shapefile or native theme. It answers the fields of its current
// record and compiles and evaluates expressions against that record.
//
// Numbers are the source's own: records and fields of a MID link count from 0, those of a dBASE
// table from 1. The theme, which numbers records from 0 and fields from 1 for its callers,
// converts (Tdwg's attribute calls). Field values count from 0 in every source.
//
// The file behind a source is outside data: every call accepts any number and answers an empty
// text, 0 or the type 0 for a record or field the file does not have.
#include <cstdint>
#include <string_view>

#include "platform/core/ansi.h"
#include "themes/Teval.h"

namespace vyn {

class IAttributeSource {
public:
    virtual ~IAttributeSource() = default;

    // Makes record r current; a record the file does not have leaves every value empty or the
    // current record as it was, as the source documents.
    virtual void SelectRecord(std::int32_t r) = 0;
    virtual std::int32_t FieldCount() = 0;
    virtual AnsiString FieldName(std::int32_t f) = 0;
    virtual char FieldType(std::int32_t f) = 0;
    virtual std::int32_t FieldWidth(std::int32_t f) = 0;
    // Value i (from 0) of the current record, at most 255 characters.
    virtual AnsiString FieldValue(std::int32_t i) = 0;
    // The source's evaluator: names are bound to its fields at compile time; Evaluate runs
    // against the current record.
    virtual TEvalCode Compile(std::string_view expression) = 0;
    virtual TEvalValue Evaluate(std::string_view code) = 0;
};

}  // namespace vyn
