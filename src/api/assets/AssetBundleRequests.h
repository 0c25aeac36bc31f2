#pragma once
// TolvaEngine.AssetBundleCreateRequest and TolvaEngine.AssetBundleRequest: the asynchronous
// operations of an asset bundle's load and of an asset's load from a bundle. This player loads
// no asset bundles, so the engine never makes either; a script that holds one has an ordinary
// asynchronous operation.
#include "api/async/AsyncOperation.h"

namespace TolvaEngine
{
class AssetBundleCreateRequest : public AsyncOperation
{
    CIL_CLASS(AssetBundleCreateRequest, AsyncOperation)
public:
    AssetBundleCreateRequest() {}
};

class AssetBundleRequest : public AsyncOperation
{
    CIL_CLASS(AssetBundleRequest, AsyncOperation)
public:
    AssetBundleRequest() {}
};
} // namespace TolvaEngine
