#pragma once
// The stream reader and writer share one rule for the built-in rows: which rows move as plain
// bytes of which size (and which of those may also sit in fixed buffers), and which need the
// matrix, string or wrapped-value forms. Each side supplies its own callbacks through Ops:
//   Ops::Plain<kSize>(fixedBuffer), Ops::Wrapped<Native>(), Ops::Matrix(), Ops::String().
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/tables/TransferFunctionTable.h"

template<class Ops>
void FillStreamRows(BuiltinRowCallbacks* rows)
{
    rows[kRowInt32] = rows[kRowSingle] = rows[kRowUInt32] = Ops::template Plain<4>(true);
    rows[kRowBoolean] = rows[kRowByte] = rows[kRowSByte] = Ops::template Plain<1>(true);
    rows[kRowInt16] = rows[kRowChar] = rows[kRowUInt16] = Ops::template Plain<2>(true);
    rows[kRowInt64] = rows[kRowUInt64] = rows[kRowDouble] = Ops::template Plain<8>(true);
    rows[kRowVector2] = rows[kRowVector2Int] = Ops::template Plain<8>(false);
    rows[kRowVector3] = rows[kRowVector3Int] = Ops::template Plain<12>(false);
    rows[kRowVector4] = rows[kRowQuaternion] = rows[kRowColor] = rows[kRowRect] = rows[kRowRectInt] =
        Ops::template Plain<16>(false);
    rows[kRowBounds] = rows[kRowBoundsInt] = Ops::template Plain<24>(false);
    rows[kRowColor32] = rows[kRowLayerMask] = Ops::template Plain<4>(false);
    // A property name is 4 bytes followed by an align, which never moves a 4-byte boundary.
    rows[kRowPropertyName] = Ops::template Plain<4>(false);
    rows[kRowMatrix4x4] = Ops::Matrix();
    rows[kRowString] = Ops::String();
    rows[kRowAnimationCurve] = Ops::template Wrapped<AnimationCurve>();
    rows[kRowGradient] = Ops::template Wrapped<Gradient>();
    rows[kRowRectOffset] = Ops::template Wrapped<RectOffsetValue>();
}
