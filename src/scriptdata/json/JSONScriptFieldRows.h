#pragma once
// The JSON reader and writer share one rule for the built-in rows: the engine value each
// row's managed memory is read and written as (in place: the managed structs are laid out as
// these values), which of them may sit in fixed buffers, and which rows need the string or
// wrapped-value forms. Each side supplies its callbacks through Ops:
//   Ops::Plain<T>(fixedBuffer), Ops::Wrapped<Native>(), Ops::String().
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/json/JSONForms.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/tables/TransferFunctionTable.h"

template<class Ops>
void FillJSONRows(BuiltinRowCallbacks* rows)
{
    rows[kRowInt32] = Ops::template Plain<int32_t>(true);
    // A boolean is a UInt8 whose row adds the meta flag 0x100: written true or false.
    rows[kRowBoolean] = Ops::template Plain<uint8_t>(true);
    rows[kRowSingle] = Ops::template Plain<float>(true);
    rows[kRowString] = Ops::String();
    rows[kRowVector3] = Ops::template Plain<Vector3f>(false);
    rows[kRowVector3Int] = Ops::template Plain<JSONInt3Storage>(false);
    rows[kRowVector2] = Ops::template Plain<Vector2f>(false);
    rows[kRowVector2Int] = Ops::template Plain<JSONInt2Storage>(false);
    rows[kRowQuaternion] = Ops::template Plain<Quaternionf>(false);
    rows[kRowColor] = Ops::template Plain<ColorRGBAf>(false);
    rows[kRowBounds] = Ops::template Plain<AABB>(false);
    rows[kRowBoundsInt] = Ops::template Plain<JSONBoundsInt>(false);
    rows[kRowByte] = Ops::template Plain<uint8_t>(true);
    rows[kRowInt16] = Ops::template Plain<int16_t>(true);
    rows[kRowInt64] = Ops::template Plain<int64_t>(true);
    // A char is its UTF-16 code.
    rows[kRowChar] = Ops::template Plain<uint16_t>(true);
    rows[kRowVector4] = Ops::template Plain<Vector4f>(false);
    rows[kRowRect] = Ops::template Plain<Rectf>(false);
    rows[kRowRectInt] = Ops::template Plain<JSONRectInt>(false);
    rows[kRowMatrix4x4] = Ops::template Plain<Matrix4x4f>(false);
    rows[kRowColor32] = Ops::template Plain<ColorRGBA32>(false);
    rows[kRowLayerMask] = Ops::template Plain<JSONBitField>(false);
    rows[kRowPropertyName] = Ops::template Plain<JSONPropertyName>(false);
    rows[kRowAnimationCurve] = Ops::template Wrapped<AnimationCurve>();
    rows[kRowGradient] = Ops::template Wrapped<Gradient>();
    rows[kRowRectOffset] = Ops::template Wrapped<RectOffsetValue>();
    rows[kRowSByte] = Ops::template Plain<int8_t>(true);
    rows[kRowUInt16] = Ops::template Plain<uint16_t>(true);
    rows[kRowUInt32] = Ops::template Plain<uint32_t>(true);
    rows[kRowUInt64] = Ops::template Plain<uint64_t>(true);
    rows[kRowDouble] = Ops::template Plain<double>(true);
}

static_assert(sizeof(Vector3f) == 12 && sizeof(AABB) == 24 && sizeof(Matrix4x4f) == 64 && sizeof(ColorRGBAf) == 16);


