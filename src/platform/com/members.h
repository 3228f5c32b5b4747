#pragma once
// Member tables: one definition per interface gives its C++ abstract interface (the vtable),
// its dispatch table (name, dispatch id, kind, argument types and directions) and the adaptors
// that IDispatch::Invoke uses to reach each vtable entry, so that the three cannot drift apart.
//
// An interface is written as an X-macro list, one row per vtable entry in order:
//
//   #define ITHING_MEMBERS(X)              (each row continued with a backslash)
//       X(Get,    Count, 1, (RetVal<Long>))
//       X(Put,    Count, 1, (In<Long>))
//       X(Get,    Item,  2, (In<Var>, RetVal<Object<IThingItem>>))
//       X(Method, Move,  3, (InOut<Double>, InOut<Double>))
//       X(Method, Clear, 4, ())
//   VYN_COM_INTERFACE(IThing, "{...iid...}", "Dispatch interface for Thing Object", ITHING_MEMBERS)
//
// which declares
//
//   struct IThing : DualInterface {
//       virtual HRESULT get_Count(int32_t* retval) = 0;
//       virtual HRESULT put_Count(int32_t value) = 0;
//       virtual HRESULT get_Item(const VARIANT& index, IThingItem** retval) = 0;
//       virtual HRESULT Move(double* x, double* y) = 0;
//       virtual HRESULT Clear() = 0;
//       static const InterfaceDesc& Desc();  // the table, vtable order
//   };
//
// Kinds: Get (get_Name, the last argument a RetVal), Put (put_Name, the value an In last),
// Method (Name, an optional RetVal last). A get and a put of one property share the dispatch id.
//
// Argument types and their C++ forms (In / Out, InOut and RetVal):
//   Long      int32_t       / int32_t*          crosses as VT_I4
//   Double    double        / double*           VT_R8
//   Bool      VARIANT_BOOL  / VARIANT_BOOL*     VT_BOOL (-1/0 out; any non-zero in is true)
//   Text      BSTR          / BSTR*             VT_BSTR (an In BSTR is borrowed; an out one
//                                                is allocated by the callee for the caller)
//   Color     OLE_COLOR     / OLE_COLOR*        VT_I4 holding the 32 bits; any number from
//                                                -2^31 to 2^32-1 comes in
//   Var       const VARIANT&/ VARIANT*          any
//   Object<I> I*            / I**               VT_DISPATCH (Object<IUnknown>: VT_UNKNOWN);
//                                                coming in, the object is asked for I
//   Record<R> const R*      / R*                VT_RECORD (R described by RecordTraits<R>)
//   Ptr<Long>, Ptr<Record<R>>  int32_t*, R*     In only: a pointer into the caller's arrays,
//                                                passed through (VT_BYREF | VT_I4 / VT_RECORD)
//   Array<Long>, Array<Double>, Array<Record<R>>  In only: span<const int32_t>, span<const
//                                                double>, span<const R> over the callee's copy
//                                                of a VT_ARRAY (see Array below)
//
// A dispatch-only interface (events) is written the same way with VYN_COM_DISPINTERFACE; it
// has a table but no vtable.
#include <cstddef>
#include <cstring>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace vyn::com {

// Records: specialise RecordTraits<R> with `static constexpr RecordInfo info` (VYN_COM_RECORD).
template <class R>
struct RecordTraits;

// One late-bound call as the adaptors see it.
struct Invocation {
    DISPPARAMS& params;
    VARIANT* result;         // null when the caller wants no result
    std::uint32_t* argErr;   // may be null
    bool called = false;     // the vtable entry was reached

    // Argument i in declaration order.
    VARIANT& arg(std::size_t i) { return params.rgvarg[params.cArgs - 1 - i]; }
    void failArg(std::size_t i) {
        if (argErr) *argErr = std::uint32_t(params.cArgs - 1 - i);
    }
};

// ---- Argument types and directions (named inside interfaces through DualInterface) ----

namespace arg {

template <class T, VARTYPE VT, T VARIANT::*Field, T* VARIANT::*RefField>
struct ScalarArg {
    using Temp = T;
    using InArg = T;
    using OutArg = T*;
    static constexpr VARTYPE vt = VT;
    static constexpr const IID* iid = nullptr;
    static constexpr const RecordInfo* record = nullptr;
    static HRESULT Load(const VARIANT& v, Temp& t) {
        VARIANT r;
        HRESULT hr = VariantChangeType(&r, &v, 0, VT);
        if (SUCCEEDED(hr)) t = r.*Field;
        return hr;
    }
    static HRESULT Store(Temp& t, VARIANT& d) {
        d.vt = VT;
        d.*Field = t;
        return S_OK;
    }
    static bool IsRef(const VARIANT& v) { return v.vt == (VT_BYREF | VT) && v.*RefField; }
    static HRESULT StoreRef(Temp& t, VARIANT& v, bool) {
        *(v.*RefField) = t;
        return S_OK;
    }
    static T In(Temp& t) { return t; }
    static T* Out(Temp& t) { return &t; }
};

struct Long : ScalarArg<std::int32_t, VT_I4, &VARIANT::lVal, &VARIANT::plVal> {
    static constexpr const char* typeName = "long";
};
struct Double : ScalarArg<double, VT_R8, &VARIANT::dblVal, &VARIANT::pdblVal> {
    static constexpr const char* typeName = "double";
};
struct Bool : ScalarArg<VARIANT_BOOL, VT_BOOL, &VARIANT::boolVal, &VARIANT::pboolVal> {
    static constexpr const char* typeName = "VARIANT_BOOL";
};

struct Color {
    using Temp = OLE_COLOR;
    using InArg = OLE_COLOR;
    using OutArg = OLE_COLOR*;
    static constexpr VARTYPE vt = VT_I4;
    static constexpr const char* typeName = "OLE_COLOR";
    static constexpr const IID* iid = nullptr;
    static constexpr const RecordInfo* record = nullptr;
    static HRESULT Load(const VARIANT& v, Temp& t);
    static HRESULT Store(Temp& t, VARIANT& d) {
        d.vt = VT_I4;
        d.lVal = std::int32_t(t);
        return S_OK;
    }
    static bool IsRef(const VARIANT& v) { return v.vt == (VT_BYREF | VT_I4) && v.plVal; }
    static HRESULT StoreRef(Temp& t, VARIANT& v, bool) {
        *v.plVal = std::int32_t(t);
        return S_OK;
    }
    static OLE_COLOR In(Temp& t) { return t; }
    static OLE_COLOR* Out(Temp& t) { return &t; }
};

struct Text {
    using Temp = Bstr;
    using InArg = BSTR;
    using OutArg = BSTR*;
    static constexpr VARTYPE vt = VT_BSTR;
    static constexpr const char* typeName = "BSTR";
    static constexpr const IID* iid = nullptr;
    static constexpr const RecordInfo* record = nullptr;
    static HRESULT Load(const VARIANT& v, Temp& t) {
        VARIANT r;
        HRESULT hr = VariantChangeType(&r, &v, 0, VT_BSTR);
        if (SUCCEEDED(hr)) t = Bstr::Attach(r.bstrVal);
        return hr;
    }
    static HRESULT Store(Temp& t, VARIANT& d) {
        d.vt = VT_BSTR;
        d.bstrVal = t.detach();
        return S_OK;
    }
    static bool IsRef(const VARIANT& v) { return v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal; }
    static HRESULT StoreRef(Temp& t, VARIANT& v, bool ownsOld) {
        if (ownsOld) SysFreeString(*v.pbstrVal);
        *v.pbstrVal = t.detach();
        return S_OK;
    }
    static BSTR In(Temp& t) { return t.get(); }
    static BSTR* Out(Temp& t) { return t.put(); }
};

struct Var {
    using Temp = Variant;
    using InArg = const VARIANT&;
    using OutArg = VARIANT*;
    static constexpr VARTYPE vt = VT_VARIANT;
    static constexpr const char* typeName = "VARIANT";
    static constexpr const IID* iid = nullptr;
    static constexpr const RecordInfo* record = nullptr;
    static HRESULT Load(const VARIANT& v, Temp& t) { return VariantCopyInd(&t, &v); }
    static HRESULT Store(Temp& t, VARIANT& d) {
        d = t.detach();
        return S_OK;
    }
    static bool IsRef(const VARIANT&) { return false; }  // only through VT_BYREF | VT_VARIANT
    static HRESULT StoreRef(Temp&, VARIANT&, bool) { return E_UNEXPECTED; }
    static const VARIANT& In(Temp& t) { return t; }
    static VARIANT* Out(Temp& t) { return &t; }
};

// An interface pointer, asked for I coming in.
template <class I>
struct Object {
    using Temp = ComPtr<I>;
    using InArg = I*;
    using OutArg = I**;
    static constexpr bool isUnknown = std::is_same_v<I, IUnknown>;
    static constexpr VARTYPE vt = isUnknown ? VT_UNKNOWN : VT_DISPATCH;
    static constexpr const char* typeName = I::interfaceName;
    static constexpr const IID* iid = &I::iid;
    static constexpr const RecordInfo* record = nullptr;
    static HRESULT Load(const VARIANT& v, Temp& t) {
        VARIANT r;
        HRESULT hr = VariantChangeType(&r, &v, 0, VT_UNKNOWN);
        if (FAILED(hr)) return hr;
        ComPtr<IUnknown> u = ComPtr<IUnknown>::Attach(r.punkVal);
        if (!u) {
            t = nullptr;
            return S_OK;
        }
        if (FAILED(u->QueryInterface(I::iid, t.putVoid())) || !t) return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    static void Put(Temp& t, VARIANT& d) {
        if constexpr (isUnknown)
            d.punkVal = t.detach();
        else
            d.pdispVal = t.detach();
    }
    static HRESULT Store(Temp& t, VARIANT& d) {
        d.vt = vt;
        Put(t, d);
        return S_OK;
    }
    static bool IsRef(const VARIANT& v) { return v.vt == (VT_BYREF | vt) && v.ppunkVal; }
    static HRESULT StoreRef(Temp& t, VARIANT& v, bool ownsOld) {
        if constexpr (isUnknown) {
            if (ownsOld && *v.ppunkVal) (*v.ppunkVal)->Release();
            *v.ppunkVal = t.detach();
        } else {
            if (ownsOld && *v.ppdispVal) (*v.ppdispVal)->Release();
            *v.ppdispVal = t.detach();
        }
        return S_OK;
    }
    static I* In(Temp& t) { return t.get(); }
    static I** Out(Temp& t) { return t.put(); }
};
using Dispatch = Object<IDispatch>;
using Unknown = Object<IUnknown>;

template <class R>
struct RecordHolder {
    R value{};
    RecordHolder() = default;
    RecordHolder(const RecordHolder&) = delete;
    RecordHolder& operator=(const RecordHolder&) = delete;
    ~RecordHolder() { RecordTraits<R>::info.Clear(&value); }
    // Hands the fields (and their strings) over to `dst` and leaves this record zeroed.
    void moveTo(void* dst) {
        std::memcpy(dst, &value, sizeof(R));
        std::memset(static_cast<void*>(&value), 0, sizeof(R));
    }
};

template <class R>
struct Record {
    static_assert(std::is_trivially_copyable_v<R> && std::is_standard_layout_v<R>);
    using Temp = RecordHolder<R>;
    using InArg = const R*;
    using OutArg = R*;
    static constexpr VARTYPE vt = VT_RECORD;
    static constexpr const char* typeName = RecordTraits<R>::info.name;
    static constexpr const IID* iid = nullptr;
    static constexpr const RecordInfo* record = &RecordTraits<R>::info;
    static HRESULT Load(const VARIANT& v, Temp& t) {
        const VARIANT* src = &v;
        if (v.vt == (VT_BYREF | VT_VARIANT)) {
            if (!v.pvarVal) return DISP_E_TYPEMISMATCH;
            src = v.pvarVal;
        }
        const VARTYPE base = src->vt & ~VT_BYREF;
        if (base != VT_RECORD || !record->SameType(src->record.pRecInfo) || !src->record.pvRecord)
            return DISP_E_TYPEMISMATCH;
        return record->Copy(&t.value, src->record.pvRecord);
    }
    static HRESULT Store(Temp& t, VARIANT& d) {
        void* rec = record->Create();
        if (!rec) return E_OUTOFMEMORY;
        t.moveTo(rec);
        d.vt = VT_RECORD;
        d.record.pvRecord = rec;
        d.record.pRecInfo = record;
        return S_OK;
    }
    static bool IsRef(const VARIANT& v) {
        return v.vt == (VT_BYREF | VT_RECORD) && record->SameType(v.record.pRecInfo) && v.record.pvRecord;
    }
    static HRESULT StoreRef(Temp& t, VARIANT& v, bool ownsOld) {
        if (ownsOld) record->Clear(v.record.pvRecord);
        t.moveTo(v.record.pvRecord);
        return S_OK;
    }
    static const R* In(Temp& t) { return &t.value; }
    static R* Out(Temp& t) { return &t.value; }
};

// A raw in-process pointer to data the caller owns (point arrays, count arrays), passed
// through unchanged; only as an In argument. Ptr<Long> crosses as VT_BYREF | VT_I4,
// Ptr<Record<R>> as VT_BYREF | VT_RECORD (or VT_RECORD: the variant's own record).
template <class T>
struct Ptr;

template <class P, VARTYPE VT>
struct PtrArgBase {
    using Temp = P;
    using InArg = P;
    using OutArg = P*;
    static constexpr VARTYPE vt = VT_BYREF | VT;
    static constexpr const IID* iid = nullptr;
    static HRESULT Store(Temp&, VARIANT&) { return DISP_E_TYPEMISMATCH; }
    static bool IsRef(const VARIANT&) { return false; }
    static HRESULT StoreRef(Temp&, VARIANT&, bool) { return DISP_E_TYPEMISMATCH; }
    static P In(Temp& t) { return t; }
    static P* Out(Temp& t) { return &t; }
};

template <>
struct Ptr<Long> : PtrArgBase<std::int32_t*, VT_I4> {
    static constexpr const char* typeName = "long*";
    static constexpr const RecordInfo* record = nullptr;
    static HRESULT Load(const VARIANT& v, Temp& t) {
        if (v.vt != (VT_BYREF | VT_I4)) return DISP_E_TYPEMISMATCH;
        t = v.plVal;
        return S_OK;
    }
};

template <class R>
struct Ptr<Record<R>> : PtrArgBase<R*, VT_RECORD> {
    static constexpr const char* typeName = RecordTraits<R>::info.name;
    static constexpr const RecordInfo* record = &RecordTraits<R>::info;
    static HRESULT Load(const VARIANT& v, R*& t) {
        if ((v.vt & ~VT_BYREF) != VT_RECORD || !record->SameType(v.record.pRecInfo)) return DISP_E_TYPEMISMATCH;
        t = static_cast<R*>(v.record.pvRecord);
        return S_OK;
    }
};

// Array<Long>, Array<Double>, Array<Record<R>>: a one-dimensional array that crosses with its
// length (VT_ARRAY | VT_I4 or VT_ARRAY | VT_R8); In only. The callee gets a span over its own
// copy, so it can never read past what the caller handed in: Long elements from whole numbers
// within 32 bits, Double from any numbers, and the records of a record of doubles (ZLPoint) from
// consecutive runs of as many numbers as it has fields (a count that is not a multiple of that
// is refused).
template <class T>
struct Array;

template <class E, VARTYPE VT>
struct ArrayArgBase {
    using Temp = std::vector<E>;
    using InArg = std::span<const E>;
    using OutArg = void;
    static constexpr VARTYPE vt = VT_ARRAY | VT;
    static constexpr const IID* iid = nullptr;
    static HRESULT Store(Temp&, VARIANT&) { return DISP_E_TYPEMISMATCH; }
    static bool IsRef(const VARIANT&) { return false; }
    static HRESULT StoreRef(Temp&, VARIANT&, bool) { return DISP_E_TYPEMISMATCH; }
    static InArg In(Temp& t) { return {t.data(), t.size()}; }
};

template <>
struct Array<Long> : ArrayArgBase<std::int32_t, VT_I4> {
    static constexpr const char* typeName = "SAFEARRAY(long)";
    static constexpr const RecordInfo* record = nullptr;
    static HRESULT Load(const VARIANT& v, Temp& t) {
        std::vector<double> n;
        if (HRESULT hr = ArrayNumbers(v, n); FAILED(hr)) return hr;
        t.resize(n.size());
        for (std::size_t i = 0; i < n.size(); ++i) {
            if (!(n[i] >= -2147483648.0 && n[i] <= 2147483647.0)) return DISP_E_OVERFLOW;
            if (n[i] != double(std::int32_t(n[i]))) return DISP_E_TYPEMISMATCH;
            t[i] = std::int32_t(n[i]);
        }
        return S_OK;
    }
};

template <>
struct Array<Double> : ArrayArgBase<double, VT_R8> {
    static constexpr const char* typeName = "SAFEARRAY(double)";
    static constexpr const RecordInfo* record = nullptr;
    static HRESULT Load(const VARIANT& v, Temp& t) { return ArrayNumbers(v, t); }
};

template <class R>
struct Array<Record<R>> : ArrayArgBase<R, VT_R8> {
    static constexpr const char* typeName = RecordTraits<R>::info.name;
    static constexpr const RecordInfo* record = &RecordTraits<R>::info;
    static HRESULT Load(const VARIANT& v, std::vector<R>& t) {
        constexpr std::size_t fields = sizeof(R) / sizeof(double);
        static_assert(std::is_trivially_copyable_v<R> && sizeof(R) == fields * sizeof(double));
        std::vector<double> n;
        if (HRESULT hr = ArrayNumbers(v, n); FAILED(hr)) return hr;
        if (n.size() % fields) return DISP_E_TYPEMISMATCH;
        t.resize(n.size() / fields);
        if (!n.empty()) std::memcpy(static_cast<void*>(t.data()), n.data(), n.size() * sizeof(double));
        return S_OK;
    }
};

// ---- Directions ----

template <class T>
struct In {
    using Type = T;
    using Arg = typename T::InArg;
    static constexpr std::uint16_t flags = PARAMFLAG_FIN;
};
template <class T>
struct Out {
    using Type = T;
    using Arg = typename T::OutArg;
    static constexpr std::uint16_t flags = PARAMFLAG_FOUT;
};
template <class T>
struct InOut {
    using Type = T;
    using Arg = typename T::OutArg;
    static constexpr std::uint16_t flags = PARAMFLAG_FIN | PARAMFLAG_FOUT;
};
template <class T>
struct RetVal {
    using Type = T;
    using Arg = typename T::OutArg;
    static constexpr std::uint16_t flags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
};

}  // namespace arg

// The C++ function type of a member with these arguments.
template <class... P>
using Signature = HRESULT(typename P::Arg...);

// ---- Adaptors ----

namespace detail {

template <class P>
struct Slot;

template <class T>
struct Slot<arg::In<T>> {
    typename T::Temp t{};
    HRESULT load(Invocation& call, std::size_t i) { return T::Load(call.arg(i), t); }
    typename T::InArg get() { return T::In(t); }
    HRESULT finish(Invocation&) { return S_OK; }
};

template <class T, bool InToo>
struct RefSlot {
    typename T::Temp t{};
    VARIANT* target = nullptr;
    bool viaVariant = false;
    HRESULT load(Invocation& call, std::size_t i) {
        VARIANT& a = call.arg(i);
        if (a.vt == (VT_BYREF | VT_VARIANT)) {
            if (!a.pvarVal) return DISP_E_TYPEMISMATCH;
            viaVariant = true;
            target = a.pvarVal;
        } else if (T::IsRef(a)) {
            target = &a;
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        return InToo ? T::Load(*target, t) : S_OK;
    }
    typename T::OutArg get() { return T::Out(t); }
    HRESULT finish(Invocation&) {
        if (viaVariant) {
            // A variant is always valid, so its old value is freed whatever the direction.
            VariantClear(target);
            return T::Store(t, *target);
        }
        // A typed [out] slot may hold garbage, so only an [in, out] one is freed first.
        return T::StoreRef(t, *target, InToo);
    }
};
template <class T>
struct Slot<arg::Out<T>> : RefSlot<T, false> {};
template <class T>
struct Slot<arg::InOut<T>> : RefSlot<T, true> {};

template <class T>
struct Slot<arg::RetVal<T>> {
    typename T::Temp t{};
    HRESULT load(Invocation&, std::size_t) { return S_OK; }
    typename T::OutArg get() { return T::Out(t); }
    HRESULT finish(Invocation& call) { return call.result ? T::Store(t, *call.result) : S_OK; }
};

template <class I, auto M, class... P, std::size_t... N>
HRESULT CallMember(void* self, Invocation& call, std::index_sequence<N...>) {
    // (Not named "slots": Qt defines that as a macro, and this header may follow Qt's.)
    std::tuple<Slot<P>...> argSlots;
    HRESULT hr = S_OK;
    // Both loops are empty for a member without arguments.
    [[maybe_unused]] auto load = [&](auto& slot, std::size_t i) {
        if (FAILED(hr)) return;
        hr = slot.load(call, i);
        if (FAILED(hr)) call.failArg(i);
    };
    (load(std::get<N>(argSlots), N), ...);
    if (FAILED(hr)) return hr;
    call.called = true;
    hr = (static_cast<I*>(self)->*M)(std::get<N>(argSlots).get()...);
    if (FAILED(hr)) return hr;
    HRESULT store = S_OK;
    [[maybe_unused]] auto finish = [&](auto& slot) {
        HRESULT r = slot.finish(call);
        if (FAILED(r) && SUCCEEDED(store)) store = r;
    };
    (finish(std::get<N>(argSlots)), ...);
    return FAILED(store) ? store : hr;
}

template <class I, auto M, class... P>
HRESULT Thunk(void* self, Invocation& call) {
    return CallMember<I, M, P...>(self, call, std::index_sequence_for<P...>{});
}

template <class... P>
struct ParamList {
    static constexpr ParamDesc descs[sizeof...(P) > 0 ? sizeof...(P) : 1] = {
        ParamDesc{P::Type::vt, P::flags, P::Type::typeName, P::Type::iid, P::Type::record}...};
    static constexpr std::span<const ParamDesc> span() { return {descs, sizeof...(P)}; }
};

template <class P>
constexpr bool kIsRetVal = false;
template <class T>
constexpr bool kIsRetVal<arg::RetVal<T>> = true;
template <class P>
constexpr bool kIsIn = false;
template <class T>
constexpr bool kIsIn<arg::In<T>> = true;

template <InvokeKind K, class... P>
constexpr bool WellFormed() {
    constexpr std::size_t n = sizeof...(P);
    constexpr bool retvals[] = {kIsRetVal<P>..., false};
    constexpr bool ins[] = {kIsIn<P>..., false};
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (retvals[i]) return false;  // a retval comes last
    if constexpr (K == InvokeKind::Get) return n > 0 && retvals[n - 1];
    if constexpr (K == InvokeKind::Put) return n > 0 && ins[n - 1];
    return true;
}

}  // namespace detail

template <class I, auto M, InvokeKind K, class... P>
constexpr MemberDesc MakeMember(const char* name, DISPID id) {
    static_assert(detail::WellFormed<K, P...>(), "a get ends with a RetVal, a put with an In");
    return MemberDesc{name, id, K, detail::ParamList<P...>::span(), &detail::Thunk<I, M, P...>};
}

template <InvokeKind K, class... P>
constexpr MemberDesc MakeDispMember(const char* name, DISPID id) {
    static_assert(detail::WellFormed<K, P...>(), "a get ends with a RetVal, a put with an In");
    return MemberDesc{name, id, K, detail::ParamList<P...>::span(), nullptr};
}

// The base of every dual interface: IDispatch, plus the names its member list is written in.
struct DualInterface : IDispatch {
    template <class T> using In = arg::In<T>;
    template <class T> using Out = arg::Out<T>;
    template <class T> using InOut = arg::InOut<T>;
    template <class T> using RetVal = arg::RetVal<T>;
    template <class I> using Object = arg::Object<I>;
    template <class R> using Record = arg::Record<R>;
    template <class T> using Ptr = arg::Ptr<T>;
    template <class T> using Array = arg::Array<T>;
    using Long = arg::Long;
    using Double = arg::Double;
    using Bool = arg::Bool;
    using Text = arg::Text;
    using Color = arg::Color;
    using Var = arg::Var;
    using Dispatch = arg::Dispatch;
    using Unknown = arg::Unknown;

protected:
    ~DualInterface() = default;
};
// The same names for dispatch-only descriptions.
struct DispInterfaceNames {
    template <class T> using In = arg::In<T>;
    template <class T> using Out = arg::Out<T>;
    template <class T> using InOut = arg::InOut<T>;
    template <class T> using RetVal = arg::RetVal<T>;
    template <class I> using Object = arg::Object<I>;
    template <class R> using Record = arg::Record<R>;
    template <class T> using Ptr = arg::Ptr<T>;
    template <class T> using Array = arg::Array<T>;
    using Long = arg::Long;
    using Double = arg::Double;
    using Bool = arg::Bool;
    using Text = arg::Text;
    using Color = arg::Color;
    using Var = arg::Var;
    using Dispatch = arg::Dispatch;
    using Unknown = arg::Unknown;
};

}  // namespace vyn::com

#define VYN_COM_UNPAREN_(...) __VA_ARGS__
#define VYN_COM_COMMA_UNPAREN_(...) __VA_OPT__(, ) __VA_ARGS__
#define VYN_COM_NAME_Get(n) get_##n
#define VYN_COM_NAME_Put(n) put_##n
#define VYN_COM_NAME_Method(n) n
#define VYN_COM_PURE_(kind, mname, id, params) \
    virtual ::vyn::com::Signature<VYN_COM_UNPAREN_ params> VYN_COM_NAME_##kind(mname) = 0;
#define VYN_COM_OVERRIDE_(kind, mname, id, params) \
    ::vyn::com::Signature<VYN_COM_UNPAREN_ params> VYN_COM_NAME_##kind(mname);
#define VYN_COM_ROW_(kind, mname, id, params)                                                  \
    ::vyn::com::MakeMember<Self, &Self::VYN_COM_NAME_##kind(mname), ::vyn::com::InvokeKind::kind \
                               VYN_COM_COMMA_UNPAREN_ params>(#mname, id),
#define VYN_COM_DISP_ROW_(kind, mname, id, params) \
    ::vyn::com::MakeDispMember<::vyn::com::InvokeKind::kind VYN_COM_COMMA_UNPAREN_ params>(#mname, id),

// Declares a dual interface from its member list; its table comes with
// VYN_COM_INTERFACE_TABLE (separate so that interfaces naming each other can all be declared
// first). VYN_COM_INTERFACE does both.
#define VYN_COM_DECLARE_INTERFACE(Iface, iidText, MEMBERS)                        \
    struct Iface : ::vyn::com::DualInterface {                                    \
        static constexpr ::vyn::com::IID iid = ::vyn::com::GuidLiteral(iidText);  \
        static constexpr const char* interfaceName = #Iface;                               \
        static const ::vyn::com::InterfaceDesc& Desc();                           \
        MEMBERS(VYN_COM_PURE_)                                                    \
                                                                                  \
    protected:                                                                    \
        ~Iface() = default;                                                       \
    };

#define VYN_COM_INTERFACE_TABLE(Iface, helpText, MEMBERS)                                   \
    inline const ::vyn::com::InterfaceDesc& Iface::Desc() {                                 \
        using Self = Iface;                                                                 \
        static const ::vyn::com::MemberDesc members[] = {MEMBERS(VYN_COM_ROW_)};            \
        static const ::vyn::com::InterfaceDesc desc{iid, interfaceName, helpText, true, members};    \
        return desc;                                                                        \
    }

#define VYN_COM_INTERFACE(Iface, iidText, helpText, MEMBERS) \
    VYN_COM_DECLARE_INTERFACE(Iface, iidText, MEMBERS)      \
    VYN_COM_INTERFACE_TABLE(Iface, helpText, MEMBERS)

// Declares, in a class that implements the interface, every member of its list (the definitions
// keep their own signatures in the .cpp). The declarations cannot carry "override" (it needs a
// written parameter list), but every member of an interface is pure: a member declared here with
// another signature leaves the class abstract, and it cannot be made. A class that uses this
// marks nothing else "override" either, its destructor included, so that compilers that check
// the marks for consistency stay quiet.
#define VYN_COM_OVERRIDES(MEMBERS) MEMBERS(VYN_COM_OVERRIDE_)

// A dispatch-only interface (an event interface): a tag with iid, name and table.
#define VYN_COM_DISPINTERFACE(Iface, iidText, helpText, MEMBERS)                              \
    struct Iface : ::vyn::com::DispInterfaceNames {                                           \
        static constexpr ::vyn::com::IID iid = ::vyn::com::GuidLiteral(iidText);              \
        static constexpr const char* interfaceName = #Iface;                                           \
        static const ::vyn::com::InterfaceDesc& Desc() {                                      \
            static const ::vyn::com::MemberDesc members[] = {MEMBERS(VYN_COM_DISP_ROW_)};     \
            static const ::vyn::com::InterfaceDesc desc{iid, interfaceName, helpText, false, members}; \
            return desc;                                                                      \
        }                                                                                     \
    };

// Describes a record type R (a plain struct) for Record<R>, at global scope:
//   VYN_COM_RECORD(vyn::ZLPoint, "ZLPoint", "{...}",
//                  (VYN_COM_FIELD(vyn::ZLPoint, x, VT_R8), VYN_COM_FIELD(vyn::ZLPoint, y, VT_R8)))
#define VYN_COM_FIELD(R, field, vtype) ::vyn::com::RecordField{#field, vtype, offsetof(R, field)}
// A pointer field that may own a shared block (NewSharedBlock): copies of the record keep it.
#define VYN_COM_SHARED_FIELD(R, field)                                                          \
    ::vyn::com::RecordField{#field, ::vyn::com::VT_VOID, offsetof(R, field), &::vyn::com::kSharedBlockOps}
#define VYN_COM_RECORD(R, nameText, guidText, FIELDS)                                           \
    template <>                                                                                 \
    struct vyn::com::RecordTraits<R> {                                                          \
        static constexpr ::vyn::com::RecordField fields[] = {VYN_COM_UNPAREN_ FIELDS};          \
        static constexpr ::vyn::com::RecordInfo info{::vyn::com::GuidLiteral(guidText), nameText, \
                                                     sizeof(R), fields};                        \
    };
