/*
 * Fetches the piece's components once on waking and keeps them in fields; the object needs at
 * least two children, and their order decides which renderer is which.
 */
#include "game/hub/SpawnedPiece.h"

#include "api/transforms/Transform.h"

namespace Game
{
namespace
{
constexpr int32_t kPieceFrontChild = 0;
constexpr int32_t kPieceBackChild = 1;
} // namespace

void SpawnedPiece::Awake()
{
    body = GetComponent<TolvaEngine::Rigidbody2D>();
    animator = GetComponent<TolvaEngine::Animator>();
    cilnat::Ref<TolvaEngine::Transform> own = get_transform();
    front = own->GetChild(kPieceFrontChild)->GetComponent<TolvaEngine::Renderer>();
    back = own->GetChild(kPieceBackChild)->GetComponent<TolvaEngine::Renderer>();
}
} // namespace Game
