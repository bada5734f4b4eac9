#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/automation/dispatch.h"
#include "platform/automation/guid.h"
#include "platform/automation/oleauto.h"

using kxauto::bstrText;

namespace {

BSTR bstr(const std::u16string& s) { return SysAllocStringLen(s.data(), uint32_t(s.size())); }

}  // namespace

TEST(Bstr, LengthPrefixAndTerminator) {
    BSTR s = SysAllocString(u"Hello");
    ASSERT_NE(s, nullptr);
    uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(SysStringByteLen(s), 10u);
    EXPECT_EQ(s[5], u'\0');
    SysFreeString(s);

    // Embedded NULs count; a null text gives a zeroed string of that length.
    BSTR e = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(e), 3u);
    EXPECT_EQ(bstrText(e), std::u16string(u"a\0b", 3));
    SysFreeString(e);
    BSTR z = SysAllocStringLen(nullptr, 2);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[2], 0);
    SysFreeString(z);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(SafeArray, BstrVectorCopiesAndRefusesOutOfBounds) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 1, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->cDims, 1);
    EXPECT_EQ(a->cbElements, sizeof(BSTR));
    EXPECT_EQ(a->fFeatures, FADF_BSTR | FADF_HAVEVARTYPE);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_BSTR);
    int32_t lb = 0, ub = 0;
    SafeArrayGetLBound(a, 1, &lb);
    SafeArrayGetUBound(a, 1, &ub);
    EXPECT_EQ(lb, 1);
    EXPECT_EQ(ub, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<BSTR*>(a->pvData)[i], nullptr);

    BSTR v = bstr(u"first");
    int32_t idx = 1;
    ASSERT_EQ(SafeArrayPutElement(a, &idx, v), S_OK);
    EXPECT_NE(static_cast<BSTR*>(a->pvData)[0], v);  // a copy
    SysFreeString(v);
    BSTR w = bstr(u"second");
    EXPECT_EQ(SafeArrayPutElement(a, &idx, w), S_OK);  // replaces (and frees) the old element
    SysFreeString(w);

    // Indices just outside either bound are refused and change nothing.
    BSTR x = bstr(u"intruder");
    for (int32_t bad : {0, 4, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(SafeArrayPutElement(a, &bad, x), DISP_E_BADINDEX) << bad;
        BSTR out = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(SafeArrayGetElement(a, &bad, &out), DISP_E_BADINDEX) << bad;
        EXPECT_EQ(out, reinterpret_cast<BSTR>(1));
    }
    SysFreeString(x);
    EXPECT_EQ(bstrText(static_cast<BSTR*>(a->pvData)[0]), u"second");
    EXPECT_EQ(static_cast<BSTR*>(a->pvData)[1], nullptr);
    EXPECT_EQ(static_cast<BSTR*>(a->pvData)[2], nullptr);

    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(a, &idx, &got), S_OK);
    EXPECT_EQ(bstrText(got), u"second");
    EXPECT_NE(got, static_cast<BSTR*>(a->pvData)[0]);
    SysFreeString(got);

    SAFEARRAY* c = nullptr;
    ASSERT_EQ(SafeArrayCopy(a, &c), S_OK);
    EXPECT_NE(static_cast<BSTR*>(c->pvData)[0], static_cast<BSTR*>(a->pvData)[0]);
    EXPECT_EQ(bstrText(static_cast<BSTR*>(c->pvData)[0]), u"second");
    EXPECT_EQ(c->rgsabound[0].lLbound, 1);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(c), S_OK);
}

TEST(SafeArray, ScalarAndVariantElements) {
    SAFEARRAY* i2 = SafeArrayCreateVector(VT_I2, 0, 2);
    int32_t idx = 1;
    int16_t v = -7, out = 0;
    EXPECT_EQ(SafeArrayPutElement(i2, &idx, &v), S_OK);
    EXPECT_EQ(SafeArrayGetElement(i2, &idx, &out), S_OK);
    EXPECT_EQ(out, -7);
    SafeArrayDestroy(i2);

    SAFEARRAY* va = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    EXPECT_EQ(va->fFeatures & FADF_VARIANT, FADF_VARIANT);
    VARIANT s;
    VariantInit(&s);
    s.vt = VT_BSTR;
    s.bstrVal = bstr(u"x");
    idx = 0;
    EXPECT_EQ(SafeArrayPutElement(va, &idx, &s), S_OK);
    VariantClear(&s);  // the array holds its own copy
    VARIANT got;
    EXPECT_EQ(SafeArrayGetElement(va, &idx, &got), S_OK);
    EXPECT_EQ(got.vt, VT_BSTR);
    EXPECT_EQ(bstrText(got.bstrVal), u"x");
    VariantClear(&got);
    SafeArrayDestroy(va);

    EXPECT_EQ(SafeArrayCreateVector(VT_NULL, 0, 1), nullptr);
}

TEST(Variant, ClearCopyAndReferences) {
    BSTR target = bstr(u"kept");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &target;
    EXPECT_EQ(VariantClear(&ref), S_OK);  // must not free the target
    EXPECT_EQ(ref.vt, VT_EMPTY);
    EXPECT_EQ(bstrText(target), u"kept");

    VARIANT src, dst;
    VariantInit(&src);
    VariantInit(&dst);
    src.vt = VT_BSTR;
    src.bstrVal = target;
    dst.vt = VT_ARRAY | VT_BSTR;
    dst.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);  // frees the array dst held
    EXPECT_EQ(dst.vt, VT_BSTR);
    EXPECT_NE(dst.bstrVal, target);
    EXPECT_EQ(bstrText(dst.bstrVal), u"kept");
    VariantClear(&dst);
    VariantClear(&src);

    VARIANT arr, copy;
    VariantInit(&arr);
    VariantInit(&copy);
    arr.vt = VT_ARRAY | VT_BSTR;
    arr.parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
    ASSERT_EQ(VariantCopy(&copy, &arr), S_OK);
    EXPECT_NE(copy.parray, arr.parray);
    VariantClear(&arr);
    VariantClear(&copy);
}

namespace {

struct Coercion {
    VARIANT from;
    VARTYPE to;
    HRESULT hr;
    double number;        // expected numeric result (I2, I4, R4, R8, BOOL)
    std::u16string text;  // expected text result (BSTR)
};

VARIANT i2(int16_t v) { return kxauto::argI2(v); }
VARIANT i4(int32_t v) { return kxauto::argI4(v); }
VARIANT r8(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}
VARIANT boolean(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
VARIANT text(const char16_t* s) { return kxauto::argText(s); }

double numberOf(const VARIANT& v) {
    switch (v.vt) {
        case VT_I2: return v.iVal;
        case VT_I4: return v.lVal;
        case VT_R4: return v.fltVal;
        case VT_R8: return v.dblVal;
        case VT_BOOL: return v.boolVal;
        default: return -999999;
    }
}

}  // namespace

TEST(Variant, ChangeTypeTable) {
    const Coercion cases[] = {
        {i4(-32768), VT_I2, S_OK, -32768, {}},
        {i4(32768), VT_I2, DISP_E_OVERFLOW, 0, {}},
        {i2(-5), VT_I4, S_OK, -5, {}},
        {r8(2.5), VT_I4, S_OK, 2, {}},    // half to even
        {r8(3.5), VT_I4, S_OK, 4, {}},
        {r8(-2.5), VT_I2, S_OK, -2, {}},
        {r8(2.51), VT_I2, S_OK, 3, {}},
        {r8(2147483647.4), VT_I4, S_OK, 2147483647, {}},
        {r8(2147483647.5), VT_I4, DISP_E_OVERFLOW, 0, {}},
        {r8(1e300), VT_R4, DISP_E_OVERFLOW, 0, {}},
        {boolean(true), VT_I2, S_OK, -1, {}},
        {i4(7), VT_BOOL, S_OK, VARIANT_TRUE, {}},
        {text(u" 12.5 "), VT_R8, S_OK, 12.5, {}},
        {text(u"-1e3"), VT_I4, S_OK, -1000, {}},
        {text(u"40000"), VT_I2, DISP_E_OVERFLOW, 0, {}},
        {text(u"1e999"), VT_R8, DISP_E_OVERFLOW, 0, {}},
        {text(u"12,5"), VT_R8, DISP_E_TYPEMISMATCH, 0, {}},
        {text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0, {}},
        {text(u""), VT_I2, DISP_E_TYPEMISMATCH, 0, {}},
        {text(u"True"), VT_BOOL, S_OK, VARIANT_TRUE, {}},
        {i4(-123456), VT_BSTR, S_OK, 0, u"-123456"},
        {r8(0.1), VT_BSTR, S_OK, 0, u"0.1"},
        {r8(-1234.5678), VT_BSTR, S_OK, 0, u"-1234.5678"},
        {r8(1e20), VT_BSTR, S_OK, 0, u"1E+20"},
        {boolean(true), VT_BSTR, S_OK, 0, u"-1"},
    };
    for (const Coercion& c : cases) {
        VARIANT src = c.from, dst;
        VariantInit(&dst);
        const HRESULT hr = VariantChangeType(&dst, &src, 0, c.to);
        const std::string what = "from vt " + std::to_string(src.vt) + " to vt " + std::to_string(c.to) +
                                 (src.vt == VT_BSTR ? " text " + kxauto::toU8(bstrText(src.bstrVal)) : "");
        EXPECT_EQ(hr, c.hr) << what;
        if (hr == S_OK) {
            EXPECT_EQ(dst.vt, c.to) << what;
            if (c.to == VT_BSTR)
                EXPECT_EQ(bstrText(dst.bstrVal), c.text) << what;
            else
                EXPECT_EQ(numberOf(dst), c.number) << what;
        } else {
            EXPECT_EQ(dst.vt, VT_EMPTY) << what;  // a failed conversion leaves the destination alone
        }
        VariantClear(&dst);
        VariantClear(&src);
    }
}

TEST(Variant, ChangeTypeReadsThroughReferencesAndWorksInPlace) {
    int16_t n = 1234;
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BYREF | VT_I2;
    r.piVal = &n;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &r, 0, VT_BSTR), S_OK);
    EXPECT_EQ(bstrText(out.bstrVal), u"1234");

    VARIANT inner = kxauto::argText(u"77");
    VARIANT vr = kxauto::byref(inner);
    ASSERT_EQ(VariantChangeType(&out, &vr, 0, VT_I4), S_OK);  // clears the string out held
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, 77);
    EXPECT_EQ(bstrText(inner.bstrVal), u"77");  // the target is untouched

    ASSERT_EQ(VariantChangeType(&inner, &inner, 0, VT_I2), S_OK);  // in place frees the old text
    EXPECT_EQ(inner.vt, VT_I2);
    EXPECT_EQ(inner.iVal, 77);

    VARIANT b = boolean(false);
    ASSERT_EQ(VariantChangeType(&b, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(bstrText(b.bstrVal), u"False");
    VariantClear(&b);
}

TEST(Text, Utf8AndUtf16) {
    const std::string u8 = "A\xC2\xB0 \xE2\x82\xAC \xF0\x9F\x9A\x97";  // A° € and a car outside the BMP
    const std::u16string u16 = kxauto::toU16(u8);
    EXPECT_EQ(u16, u"A\u00B0 \u20AC \U0001F697");
    EXPECT_EQ(kxauto::toU8(u16), u8);
    // Invalid bytes, overlong forms, encoded surrogates and cut sequences.
    EXPECT_EQ(kxauto::toU16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(kxauto::toU16("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(kxauto::toU16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(kxauto::toU16("x\xE2\x82"), u"x\uFFFD");
    EXPECT_EQ(kxauto::toU8(std::u16string(1, char16_t(0xD800)) + u"z"), "\xEF\xBF\xBDz");
}

TEST(Guid, TextForm) {
    const GUID g = {0x67c7a0cb, 0x6cb4, 0x447a, {0xaa, 0xe3, 0xd7, 0x94, 0x71, 0x8f, 0x1f, 0xb1}};
    EXPECT_EQ(kxauto::guidToString(g), "{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}");
    EXPECT_EQ(kxauto::guidFromString("67c7a0cb-6cb4-447a-aae3-d794718f1fb1"), g);
    EXPECT_EQ(kxauto::guidFromString("{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1}"), g);
    for (const char* bad : {"", "{67C7A0CB-6CB4-447A-AAE3-D794718F1FB1", "67C7A0CB-6CB4-447A-AAE3-D794718F1FBG",
                            "67C7A0CB+6CB4-447A-AAE3-D794718F1FB1"})
        EXPECT_FALSE(kxauto::guidFromString(bad).has_value()) << bad;
}
