#pragma once
// ZLTheme: the automation view of one theme (Tdwg). The control makes a new wrapper every time
// it hands a theme out; several may view one theme, none owns it, and releasing one never frees
// its theme.
//
// A wrapper may outlive its theme (the map clears its themes, or the panel is destroyed with
// them). It views the theme through its alive token (platform/com/lifetime.h), and once the theme
// is gone every member fails with E_FAIL and the error information "The theme no longer exists";
// nothing freed is touched. The ZLStyle wrappers it hands out view their styles the same way.
// The panel is reached only while the theme is alive: a panel owns its themes (the table, the
// ones automation detached, and those retired during a paint), so a living theme of that panel
// means a living panel.
//
// GetObjectData: the record's Points and Counts point into two shared blocks of its own
// (com::NewSharedBlock), not into the theme: they hold for as long as the record or a copy of it
// does, whatever later happens to the theme, and go with the last copy cleared. A client that
// takes the record by a direct call clears it (RecordInfo::Clear) when done. An index outside the
// theme's objects fails (E_INVALIDARG).
//
// Units: extents and object points cross in degrees; scale limits in miles per 100 pixels.
#include <cstdint>
#include <memory>

#include "automation/TypeLib.h"
#include "platform/com/autoobject.h"
#include "platform/com/lifetime.h"
#include "platform/com/members.h"

namespace vyn {

class TVynMap;
class Tdwg;

// Members in entry order; a property's get and put are adjacent, get first.
#define IZLTHEME_MEMBERS(X)                                                   \
    X(Get, Name, 1, (RetVal<Text>))                                           \
    X(Put, Name, 1, (In<Text>))                                               \
    X(Get, Filename, 2, (RetVal<Text>))                                       \
    X(Get, Extents, 137, (RetVal<Record<ZLExtents>>))                         \
    X(Get, Count, 3, (RetVal<Long>))                                          \
    X(Method, Delete, 5, ())                                                  \
    X(Get, Visible, 6, (RetVal<Bool>))                                        \
    X(Put, Visible, 6, (In<Bool>))                                            \
    X(Get, Enabled, 7, (RetVal<Bool>))                                        \
    X(Put, Enabled, 7, (In<Bool>))                                            \
    X(Get, Upper, 8, (RetVal<Double>))                                        \
    X(Put, Upper, 8, (In<Double>))                                            \
    X(Get, Lower, 9, (RetVal<Double>))                                        \
    X(Put, Lower, 9, (In<Double>))                                            \
    X(Get, Styles, 10, (In<Long>, RetVal<Object<IZLStyle>>))                  \
    X(Get, StyleCount, 11, (RetVal<Long>))                                    \
    X(Method, ClearStyles, 14, ())                                            \
    X(Method, DeleteStyle, 15, (In<Long>))                                    \
    X(Method, AddStyle, 16, (RetVal<Object<IZLStyle>>))                       \
    X(Method, EnumerateStyles, 17, (In<Long>, In<Long>, RetVal<Long>))        \
    X(Method, GetObjectData, 18, (In<Long>, RetVal<Record<TxObject>>))        \
    X(Method, InsertStyle, 20, (In<Long>, RetVal<Object<IZLStyle>>))          \
    X(Method, SaveToFile, 28, (In<Text>))                                     \
    X(Method, LoadFromFile, 29, (In<Text>))                                   \
    X(Method, ConvertToZXF, 27, (In<Text>))                                   \
    X(Get, Priority, 4, (RetVal<Long>))                                       \
    X(Put, Priority, 4, (In<Long>))                                           \
    X(Method, ConvertToBMP, 13, (In<Text>))
VYN_COM_INTERFACE(IZLTheme, "{B7583A35-C169-457D-B6BA-0D7C21E24A23}", "Dispatch interface for ZLTheme Object",
                  IZLTHEME_MEMBERS)
static_assert(IZLTheme::iid == IID_IZLTheme);

class TZLTheme : public com::AutoObject<TZLTheme, IZLTheme> {
public:
    // Bound to the internal ZLTheme factory: clients never create the class themselves.
    static const com::ClassInfo& Class();

    // A wrapper over no theme; NewZLTheme gives it its theme.
    TZLTheme() = default;

    // The theme viewed, or none once it was freed (or was never given).
    Tdwg* GetTheme() const;

    com::HRESULT get_Name(com::BSTR* v) override;
    com::HRESULT put_Name(com::BSTR v) override;
    com::HRESULT get_Filename(com::BSTR* v) override;
    com::HRESULT get_Extents(ZLExtents* v) override;
    com::HRESULT get_Count(std::int32_t* v) override;
    com::HRESULT Delete() override;
    com::HRESULT get_Visible(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Visible(com::VARIANT_BOOL v) override;
    com::HRESULT get_Enabled(com::VARIANT_BOOL* v) override;
    com::HRESULT put_Enabled(com::VARIANT_BOOL v) override;
    // The scale range in miles per 100 pixels; a limit that is not a finite number is refused.
    com::HRESULT get_Upper(double* v) override;
    com::HRESULT put_Upper(double v) override;
    com::HRESULT get_Lower(double* v) override;
    com::HRESULT put_Lower(double v) override;
    com::HRESULT get_Styles(std::int32_t index, IZLStyle** v) override;
    com::HRESULT get_StyleCount(std::int32_t* v) override;
    com::HRESULT ClearStyles() override;
    com::HRESULT DeleteStyle(std::int32_t value) override;
    com::HRESULT AddStyle(IZLStyle** v) override;
    com::HRESULT EnumerateStyles(std::int32_t index, std::int32_t options, std::int32_t* v) override;
    com::HRESULT GetObjectData(std::int32_t index, TxObject* v) override;
    com::HRESULT InsertStyle(std::int32_t index, IZLStyle** v) override;
    com::HRESULT SaveToFile(com::BSTR Filename) override;
    com::HRESULT LoadFromFile(com::BSTR Filename) override;
    com::HRESULT ConvertToZXF(com::BSTR value) override;
    com::HRESULT get_Priority(std::int32_t* v) override;
    com::HRESULT put_Priority(std::int32_t v) override;
    com::HRESULT ConvertToBMP(com::BSTR Filename) override;

protected:
    ~TZLTheme() override = default;

private:
    friend com::ComPtr<IZLTheme> NewZLTheme(TVynMap* map, Tdwg* theme);

    // The theme, or an error (E_FAIL, "The theme no longer exists") when it was freed.
    Tdwg& Alive() const;

    TAliveView<Tdwg> Theme;  // not owned
    TVynMap* Map = nullptr;  // the theme's panel (not owned); used only while the theme lives
};

// A new wrapper over `theme` (which `map` holds or held); one reference, for the caller.
// A null theme gives a wrapper over no theme (Extents all 0; other members fail).
com::ComPtr<IZLTheme> NewZLTheme(TVynMap* map, Tdwg* theme);

}  // namespace vyn
