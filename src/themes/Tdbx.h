#pragma once
// Tdbx: the dBASE attribute table of a shapefile theme (".dbf") or a native theme (".ZDB"), and the
// packed ".DBI" tables (read only). It keeps one current record, reads records 16 at a time through
// a block cache, answers field values as text, and wires its own expression evaluator to the
// current record. The native converter writes ".ZDB" tables through it.
//
// Layout: a 32-byte header (record count at byte 4, header length at 8, record length at 10,
// little-endian), 32-byte field descriptors, then the records. Fixed records start with the
// deletion flag, which is neither read nor used; the fields follow in descriptor order. The types
// B, S and I hold numbers as raw bytes (1, 2 and 4-byte signed integers); every other type holds
// text. D is the dBASE date (eight characters, YYYYMMDD, read as text; "00000000", which writers
// store for no date, reads empty) in a table named ".dbf",
// and in every other table (the native ".ZDB" that the converter writes) an 8-byte double of this
// system's own.
//
// Numbering: records count from 1 (the theme adds 1 to its own 0-based numbers), field numbers
// f from 1, value indexes i from 0 (field i + 1).
//
// The file is outside data. Whatever it holds, nothing is read or written outside a buffer:
//  - a table opens only when its header length is at least 32, its record count is not negative
//    and its fields fit in its records (1 + the field lengths <= the record length);
//  - the field list ends at the 0x0D terminator, or after 1000 fields;
//  - a typed field shorter than its type reads as an empty text and is written as zeros;
//  - a record the file does not hold (a table cut short) fails alone: GoToRecord answers false,
//    every value reads empty, and the records before it still read;
//  - a packed table's offset table must fit in the file; a packed record that runs backwards or
//    is longer than the record length fails alone, and its fields are read only within its bytes.
//
// Text: field names and text values are read in the table's code page and answered as UTF-8.
// The code page is the one its ".cpg" file names (the file of the table's name with the extension
// ".cpg"), else the one of its language-driver byte (header byte 29), else Windows-1252. A table
// this writer creates holds UTF-8 and says so in a ".cpg" file written beside it, unless a ".cpg"
// of that name already names another code page: the table is then written in that one, so that
// the file keeps telling the truth for the tables that share it.
//
// Writing: CreateFile writes into a temporary file that replaces the target only when the table
// is closed, so a failed conversion leaves the old table as it was. A table freed while an
// exception unwinds discards the new file instead.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/ansi.h"
#include "platform/core/stream.h"
#include "themes/IAttributeSource.h"
#include "themes/Teval.h"

namespace vyn {

// A field descriptor as stored: name (up to 10 characters, NUL-ended) in bytes 0-10, type at 11,
// length at 16, decimals at 17.
using TDbxDescriptor = std::array<std::uint8_t, 32>;

// The descriptor of a new field: the name followed by NUL, of which the first 11 bytes are kept;
// the type; the length's low 8 bits; the decimals; every other byte zero.
TDbxDescriptor MakeDbxDescriptor(std::string_view name, char type, std::int32_t length,
                                 std::int32_t decimals = 0);

// As a theme's attribute source (SourceKind 2 and 3), records and fields count from 1.
class Tdbx : public IAttributeSource {
public:
    static constexpr std::int32_t MaxFields = 1000;
    static constexpr std::int32_t MaxRecordLength = 65535;
    static constexpr std::int32_t CacheBlockSize = 16;
    // Values are cut to this many characters.
    static constexpr std::size_t MaxText = 255;

    Tdbx();
    ~Tdbx() override;
    Tdbx(const Tdbx&) = delete;
    Tdbx& operator=(const Tdbx&) = delete;

    // ---- Reading ----------------------------------------------------------------------------

    // Closes the table held, then opens the file (read-only and shared unless SetReadOnly(false)).
    // A name holding "*" or "?", a missing file, a file that cannot be opened or a table that is
    // not sound leaves the table closed with Failed set. The layout comes from the file name
    // without its directory: ".DBI" in it selects the packed layout, ".DBF" the fixed one, any
    // other name keeps the layout of the last table (fixed for a new object, so ".ZDB" is fixed).
    // True when the table is open with record 1 current.
    bool Open(std::string_view name);
    // The same for a table held in a stream (a copy in memory, an instrumented stream); `name`
    // is only looked at for the layout. The table owns the stream.
    bool OpenStream(std::unique_ptr<TStream> stream, std::string_view name);
    // Rewrites the header of a table written to since, commits a created table, frees the stream
    // and the buffers. A created table that cannot be committed leaves Failed set and its target
    // as it was. Nothing when nothing is open.
    void Close();
    // A file table is closed and opened again in the new mode, with the same record current.
    void SetReadOnly(bool readOnly);

    // Makes record k (from 1) current. False, with nothing changed, when the table is not open or
    // k is not in 1 to the record count; false, with record k current and every value empty,
    // when the file does not hold record k whole.
    bool GoToRecord(std::int32_t k);

    // The header's record count (0 when it is negative or nothing is open).
    std::int32_t GetRecordCount() const;
    // What a table cut short lacks, in words ("its table \"a.dbf\" holds 3 of the 5 records its
    // header gives, and the records past them have empty fields"); empty for a whole table, or
    // when none is open.
    std::string Shortfall() const;
    std::int32_t GetFieldCount() const { return fieldCount_; }
    // Field f from 1: name (at most 10 characters), type character, length. Empty, '\0' and 0
    // for a field the table does not have.
    AnsiString GetFieldName(std::int32_t f) const;
    char GetFieldType(std::int32_t f) const;
    std::uint8_t GetFieldLength(std::int32_t f) const;

    // Value i (from 0) of the current record as UTF-8 text, at most MaxText characters; empty for an i
    // the table does not have or without a current record. The evaluator's value callback.
    void GetValueText(std::int32_t i, AnsiString& text) const;
    AnsiString GetFieldText(std::int32_t i) const;
    // The number (from 1) of the first field whose name equals `name`, letters a-z compared as
    // upper case; 0 for none. The evaluator's name lookup.
    std::int32_t FindField(std::string_view name) const;

    // The table's evaluator: Compile binds names to this table's fields; Evaluate runs against
    // the current record (REC answers CurrentRecord - 1).
    TEvalCode Compile(std::string_view text) override;
    TEvalValue Evaluate(std::string_view code) override;

    // ---- IAttributeSource: the calls above under the theme's names ------------------------------

    void SelectRecord(std::int32_t k) override { GoToRecord(k); }
    std::int32_t FieldCount() override { return GetFieldCount(); }
    AnsiString FieldName(std::int32_t f) override { return GetFieldName(f); }
    char FieldType(std::int32_t f) override { return GetFieldType(f); }
    std::int32_t FieldWidth(std::int32_t f) override { return GetFieldLength(f); }
    AnsiString FieldValue(std::int32_t i) override { return GetFieldText(i); }

    // ---- Writing (the native converter) -------------------------------------------------------

    // Only when not read-only (false otherwise): closes what is open and starts a new fixed-record
    // table of no fields and no records for `name`, written to disk by Close. Raises EFCreateError
    // when the file cannot be made.
    bool CreateFile(std::string_view name);
    // Appends a field to a table open for writing; the header is rewritten. False, with nothing
    // changed, when nothing is open for writing, when the table has MaxFields fields, or when the
    // record would grow beyond MaxRecordLength bytes.
    bool AddField(const TDbxDescriptor& descriptor);
    // Stores the text into field f (from 1) of the record buffer: B, S and I take the text's
    // leading integer (saturated to 32 bits) and keep its low 8, 16 or 32 bits, D (outside a
    // ".dbf") its decimal value (0 when it holds no number), other types the text in the table's code page, as many
    // whole characters as fit the field's length, with NUL after them. False for a field the
    // table does not have.
    bool SetFieldText(std::int32_t f, std::string_view text);
    // Writes the record buffer as record k (from 1); a k beyond the record count becomes the count
    // and the current record. Nothing for k below 1 or a table not open for writing. Raises
    // EWriteError when the bytes cannot be written.
    void WriteRecord(std::int32_t k);
    // Writes the header and the descriptors at the start of the file (with the 0x0D terminator
    // behind them, in a table of this writer's layout).
    void WriteHeader();

    // ---- State ---------------------------------------------------------------------------------

    const AnsiString& FileName() const { return fileName_; }
    bool Packed() const { return packed_; }
    bool Opened() const { return opened_; }
    bool Dirty() const { return dirty_; }
    bool ReadOnly() const { return readOnly_; }
    // The last open or record read failed.
    bool Failed() const { return failed_; }
    std::int32_t CurrentRecord() const { return currentRecord_; }
    std::int32_t HeaderLength() const;
    std::int32_t RecordLength() const { return recordLength_; }
    const std::array<std::uint8_t, 32>& Header() const { return header_; }
    Teval& Eval() { return eval_; }
    // The code page of the table's texts (kCodePageUtf8 for UTF-8).
    int CodePage() const { return codePage_; }

private:
    enum class Source : std::uint8_t { None, File, Stream, Created };

    // The layout a file name selects (packed for ".DBI", fixed for ".DBF") and whether its D
    // fields are dBASE dates (a ".DBF" name).
    void TakeLayout(std::string_view name);
    bool Load();
    bool ReadHeader();
    void InitHeader();
    void FreeBuffers();
    bool ReadFixedRecord(std::int32_t k);
    bool ReadPackedRecord(std::int32_t k);
    bool PackedBlockSound(std::int64_t first, std::int64_t last) const;
    void DecodePacked();
    AnsiString FixedValue(std::int32_t f) const;
    AnsiString PackedValue(std::int32_t f) const;
    const std::uint8_t* Descriptor(std::int32_t f) const;
    void SetHeaderCount(std::int32_t count);
    void SetHeaderLength(std::int32_t length);
    void SetHeaderRecordLength(std::int32_t length);
    bool Writable() const;
    int DeclaredCodePage() const;
    void WriteCodePageFile();
    AnsiString Decode(const std::uint8_t* bytes, std::size_t size) const;

    bool packed_ = false;
    bool dbaseDates_ = false;
    AnsiString fileName_;
    std::unique_ptr<TStream> stream_;
    Source source_ = Source::None;
    // Pending exceptions when the table was created: more at destruction means unwinding.
    int createExceptions_ = 0;
    Teval eval_;
    bool opened_ = false;
    bool dirty_ = false;
    bool readOnly_ = true;
    bool failed_ = false;
    int codePage_ = 1252;
    std::array<std::uint8_t, 32> header_{};
    std::int32_t fieldCount_ = 0;
    // The current record: RecordLength bytes (fixed), or the packed record as stored.
    std::vector<std::uint8_t> recordBuffer_;
    // The current record holds a record read whole (or the record being written).
    bool haveRecord_ = false;
    std::vector<std::uint8_t> descriptors_;  // 32 bytes per field
    std::int32_t currentRecord_ = 0;
    std::int32_t recordLength_ = 0;
    // Packed layout: file positions, record k from entry k - 1 to entry k.
    std::vector<std::int64_t> offsetTable_;
    // Fields counted by the header length (the packed presence bitmap covers all of them).
    std::int32_t headerFieldCount_ = 0;
    // The block cache: CachedBlock is the 0-based number of the block's first record (-1 none);
    // cacheBytes_ of CacheBuffer were read; a packed block that is not sound is not cached.
    std::vector<std::uint8_t> cacheBuffer_;
    std::int64_t cachedBlock_ = -1;
    std::int64_t cacheBytes_ = 0;
    bool cacheSound_ = false;
    // Packed layout, current record: offset of field f's tag in RecordBuffer (f from 1; -1 absent).
    std::vector<std::int32_t> packedOffsets_;
    // Fixed layout: offset of field f (from 1) in a record; entry 0 unused.
    std::vector<std::int32_t> fieldOffsets_;
};

}  // namespace vyn
