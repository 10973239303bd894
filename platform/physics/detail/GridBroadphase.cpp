// Sections: proxies - filing into cells - pairs - queries.

#include "platform/physics/detail/GridBroadphase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace stackfort {

namespace {

// Cell coordinates are clamped here, so that absurd bounds neither overflow nor fill the grid.
constexpr int kCoordinateLimit = 1 << 29;
// A power of two, and GrowSlots only doubles it, because SlotOf, FindCell and CellAt use the table
// size minus one as a bit mask to wrap around.
constexpr size_t kFirstSlots = 1024;

// x fills the high 32 bits and z the low 32, so different cells never share a key. z goes through
// uint32_t because a negative z would otherwise be sign-extended over x: (1, -1) gives
// 0x00000001FFFFFFFF.
int64_t KeyOf(int x, int z) {
    return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(z);
}

// Both coordinates stirred into every bit (splitmix64's finish), so neighbouring cells spread.
size_t SlotOf(int64_t key, size_t mask) {
    uint64_t h = static_cast<uint64_t>(key);
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return static_cast<size_t>(h ^ (h >> 31)) & mask;
}

// Inclusive on every side: a box that exactly reaches the bounds still counts as inside.
bool Inside(const btVector3& min, const btVector3& max, float minX, float minY, float minZ,
            float maxX, float maxY, float maxZ) {
    return min.x() >= minX && min.y() >= minY && min.z() >= minZ && max.x() <= maxX &&
           max.y() <= maxY && max.z() <= maxZ;
}

// Boxes that only touch count as overlapping.
bool BoxesOverlap(const btVector3& aMin, const btVector3& aMax, const btVector3& bMin,
                  const btVector3& bMax) {
    return aMin.x() <= bMax.x() && aMax.x() >= bMin.x() && aMin.y() <= bMax.y() &&
           aMax.y() >= bMin.y() && aMin.z() <= bMax.z() && aMax.z() >= bMin.z();
}

}  // namespace

// ---- Proxies ----

GridBroadphase::~GridBroadphase() {
    for (Proxy* proxy : proxies_)
        proxyPool_.Destroy(proxy);
}

btBroadphaseProxy* GridBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                               int, void* userPtr, int collisionFilterGroup,
                                               int collisionFilterMask, btDispatcher*) {
    Proxy* proxy =
        proxyPool_.Create(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    // Ids only count up, whereas index below is a position that destroyProxy hands on to another
    // proxy.
    proxy->m_uniqueId = nextId_++;
    proxy->index = proxies_.size();
    proxies_.push_back(proxy);
    // The order matters: File derives the span and the members from the filed bounds, and AddPairs
    // searches the span that File sets.
    proxy->filed = Grown(aabbMin, aabbMax);
    File(*proxy);
    AddPairs(*proxy);
    return proxy;
}

void GridBroadphase::destroyProxy(btBroadphaseProxy* base, btDispatcher* dispatcher) {
    auto* proxy = static_cast<Proxy*>(base);
    // Both the cells and the pairs refer to the proxy by pointer, so it leaves them before its
    // memory goes back to the pool.
    Unfile(*proxy);
    pairs_->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    Proxy* last = proxies_.back();
    // The last proxy fills the gap, so removal needs no search: destroying A in [A, B, C] leaves
    // [C, B] with C at index 0. If the proxy is itself the last, these writes change nothing and
    // the pop removes it.
    proxies_[proxy->index] = last;
    last->index = proxy->index;
    proxies_.pop_back();
    proxyPool_.Destroy(proxy);
}

// Within its filed bounds a proxy keeps its cells and pairs; leaving them, it is filed anew
// around where it is and its pairs are revised.
void GridBroadphase::setAabb(btBroadphaseProxy* base, const btVector3& aabbMin,
                             const btVector3& aabbMax, btDispatcher* dispatcher) {
    auto* proxy = static_cast<Proxy*>(base);
    // The exact bounds are stored even when the filing stays as it is, because the queries and
    // getAabb read them.
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    const Bounds& f = proxy->filed;
    if (Inside(aabbMin, aabbMax, f.minX, f.minY, f.minZ, f.maxX, f.maxY, f.maxZ)) return;
    // Refile still needs the old span to find the old members, so only the filed bounds are
    // replaced here. DropPairs then compares the new filed bounds, and AddPairs searches the new
    // span, offering partners that were kept once more.
    proxy->filed = Grown(aabbMin, aabbMax);
    Refile(*proxy);
    DropPairs(*proxy, dispatcher);
    AddPairs(*proxy);
}

void GridBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin,
                             btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

// Joins the exact bounds, not the grown ones, by scanning every proxy. With no proxies the result
// is a zero box at the origin.
void GridBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    if (proxies_.empty()) {
        aabbMin = aabbMax = btVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    // Starts inside out, so that the first proxy's bounds replace both corners.
    aabbMin = btVector3(FLT_MAX, FLT_MAX, FLT_MAX);
    aabbMax = btVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const Proxy* proxy : proxies_) {
        aabbMin.setMin(proxy->m_aabbMin);
        aabbMax.setMax(proxy->m_aabbMax);
    }
}

// ---- Filing into cells ----

GridBroadphase::Bounds GridBroadphase::Grown(const btVector3& min, const btVector3& max) {
    // The margin lets a proxy drift by up to kMargin in any direction before setAabb has to file
    // it again. Pairs are judged by these grown bounds, so they may include proxies that are near
    // but not touching.
    return {min.x() - kMargin, min.y() - kMargin, min.z() - kMargin,
            max.x() + kMargin, max.y() + kMargin, max.z() + kMargin};
}

int GridBroadphase::CellCoordinate(float at) {
    // Floor rather than truncation, so that cells keep their size across zero: half a cell below
    // zero is in cell -1, not 0. Clamping comes before the cast, since converting an out-of-range
    // float to int is undefined.
    const float cell = std::floor(at / kCellSize);
    if (!(cell > static_cast<float>(-kCoordinateLimit))) return -kCoordinateLimit;  // or NaN
    if (cell > static_cast<float>(kCoordinateLimit)) return kCoordinateLimit;
    return static_cast<int>(cell);
}

GridBroadphase::Span GridBroadphase::SpanOf(float minX, float minZ, float maxX, float maxZ) {
    return {CellCoordinate(minX), CellCoordinate(minZ), CellCoordinate(maxX), CellCoordinate(maxZ)};
}

// The ends of a span are inclusive, so a proxy kept in cells covers at most kLargestSpan of them
// each way. The clamp in CellCoordinate keeps these differences within 2^30, which an int can
// hold.
bool GridBroadphase::IsLarge(const Span& span) {
    return span.x1 - span.x0 >= kLargestSpan || span.z1 - span.z0 >= kLargestSpan;
}

bool GridBroadphase::Overlap(const Bounds& a, const Bounds& b) {
    return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY &&
           a.minZ <= b.maxZ && a.maxZ >= b.minZ;
}

bool GridBroadphase::Overlap(const Bounds& a, const btVector3& min, const btVector3& max) {
    return a.minX <= max.x() && a.maxX >= min.x() && a.minY <= max.y() && a.maxY >= min.y() &&
           a.minZ <= max.z() && a.maxZ >= min.z();
}

// Expects the filed bounds to be set and the proxy to be in no list yet; a second filing would
// leave duplicate members.
void GridBroadphase::File(Proxy& proxy) {
    const Bounds& f = proxy.filed;
    proxy.span = SpanOf(f.minX, f.minZ, f.maxX, f.maxZ);
    proxy.large = IsLarge(proxy.span);
    // Each list holds its own copy, so that searches can reject a member without reading the
    // proxy. Bounds and trigger are kept in step through ForEachCopy; the filter group and mask
    // stay as they were at filing.
    const Member member{&proxy,
                        proxy.filed,
                        proxy.span.x0,
                        proxy.span.z0,
                        proxy.trigger,
                        static_cast<uint32_t>(proxy.m_collisionFilterGroup),
                        static_cast<uint32_t>(proxy.m_collisionFilterMask)};
    // Large proxies do not widen occupied_, so every search has to go through large_ separately.
    if (proxy.large) {
        large_.push_back(member);
        return;
    }
    const Span& s = proxy.span;
    for (int x = s.x0; x <= s.x1; ++x) {
        for (int z = s.z0; z <= s.z1; ++z)
            CellAt(x, z).members.push_back(member);
    }
    // x0 above x1 means that no cell has been filled yet, so the first span is taken whole instead
    // of being joined to the placeholder. Unfile does not shrink the extent.
    if (occupied_.x0 > occupied_.x1) {
        occupied_ = s;
    } else {
        occupied_ = {std::min(occupied_.x0, s.x0), std::min(occupied_.z0, s.z0),
                     std::max(occupied_.x1, s.x1), std::max(occupied_.z1, s.z1)};
    }
}

void GridBroadphase::Unfile(Proxy& proxy) {
    // Relies on span and large still being what File last set, and on each of those lists holding
    // the proxy, as the search result is used unchecked. The last member moves into the gap, so
    // the order of a list may change.
    ForEachListOf(proxy, [&](std::vector<Member>& members) {
        const auto at = std::find_if(members.begin(), members.end(),
                                     [&](const Member& m) { return m.proxy == &proxy; });
        *at = members.back();
        members.pop_back();
    });
}

// The lists that hold a copy of the proxy: the large list, or the cells of its span.
template <class Visit>
void GridBroadphase::ForEachListOf(const Proxy& proxy, Visit&& visit) {
    if (proxy.large) {
        visit(large_);
        return;
    }
    // FindCell is not checked for null: File created every cell of the span through CellAt, and
    // cells are not removed.
    const Span& s = proxy.span;
    for (int x = s.x0; x <= s.x1; ++x) {
        for (int z = s.z0; z <= s.z1; ++z)
            visit(FindCell(x, z)->members);
    }
}

// The proxy's members in the cells or the large list, changed in place: their order stays.
template <class Change>
void GridBroadphase::ForEachCopy(Proxy& proxy, Change&& change) {
    ForEachListOf(proxy, [&](std::vector<Member>& members) {
        for (Member& m : members) {
            if (m.proxy == &proxy) change(m);
        }
    });
}

void GridBroadphase::MarkTrigger(btBroadphaseProxy* base) {
    auto* proxy = static_cast<Proxy*>(base);
    // Set on the proxy for later filings, and on the present copies so that queries see it at
    // once.
    proxy->trigger = true;
    ForEachCopy(*proxy, [](Member& m) { m.trigger = true; });
}

// Most moves stay within the same cells: only the copies of the bounds change.
void GridBroadphase::Refile(Proxy& proxy) {
    const Bounds& f = proxy.filed;
    const Span span = SpanOf(f.minX, f.minZ, f.maxX, f.maxZ);
    // proxy.span is still the old one here, which is how Unfile finds the cells to leave; File
    // then replaces it. A large proxy is taken out and put back even if its span is unchanged.
    if (span != proxy.span || proxy.large || IsLarge(span)) {
        Unfile(proxy);
        File(proxy);
        return;
    }
    ForEachCopy(proxy, [&](Member& m) { m.filed = proxy.filed; });
}

GridBroadphase::Cell* GridBroadphase::FindCell(int x, int z) {
    // An empty table has no valid mask, and the probe below would read a slot that does not exist.
    if (slots_.empty()) return nullptr;
    const int64_t key = KeyOf(x, z);
    const size_t mask = slots_.size() - 1;
    // Linear probing: a taken slot sends the search to the next, wrapping from the last to the
    // first. It ends because CellAt keeps at least half the slots empty, and an empty slot proves
    // absence because no slot is ever cleared singly.
    for (size_t i = SlotOf(key, mask);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.cell < 0) return nullptr;
        if (slot.key == key) return &cells_[static_cast<size_t>(slot.cell)];
    }
}

GridBroadphase::Cell& GridBroadphase::CellAt(int x, int z) {
    if (Cell* cell = FindCell(x, z)) return *cell;
    // Grows before the table would be more than half full: with 1024 slots the 513th cell makes
    // 1026 > 1024 and doubles it. This also creates the first table, and must precede the mask,
    // which depends on the size.
    if (2 * (cells_.size() + 1) > slots_.size()) GrowSlots();
    const int64_t key = KeyOf(x, z);
    const size_t mask = slots_.size() - 1;
    size_t i = SlotOf(key, mask);
    while (slots_[i].cell >= 0)
        i = (i + 1) & mask;
    // The size before the append is the index of the new cell.
    slots_[i] = {key, static_cast<int32_t>(cells_.size())};
    cells_.emplace_back();
    return cells_.back();
}

// Cells are never forgotten: they cover only the ground something has crossed.
void GridBroadphase::GrowSlots() {
    std::vector<Slot> old = std::move(slots_);
    // A negative cell marks an empty slot; the key cannot, since 0 is the key of cell (0, 0).
    slots_.assign(std::max(kFirstSlots, old.size() * 2), Slot{0, -1});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.cell < 0) continue;
        // The mask has grown, so each key is placed afresh. Slots hold indices into cells_, so the
        // cells themselves stay where they are.
        size_t i = SlotOf(slot.key, mask);
        while (slots_[i].cell >= 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

GridBroadphase::Span GridBroadphase::Occupied(const Span& span) const {
    // A span that misses the occupied cells comes out with a low end above its high end, and the
    // callers' loops then do nothing. The same holds while occupied_ is still empty.
    return {std::max(span.x0, occupied_.x0), std::max(span.z0, occupied_.z0),
            std::min(span.x1, occupied_.x1), std::min(span.z1, occupied_.z1)};
}

// Every member of the cells in `span` once (a member in several of them is visited in the first
// of those, read off the spans alone), then the large ones.
template <class Visit>
void GridBroadphase::ForEachMember(const Span& span, Visit&& visit) {
    const Span s = Occupied(span);
    for (int x = s.x0; x <= s.x1; ++x) {
        for (int z = s.z0; z <= s.z1; ++z) {
            const Cell* cell = FindCell(x, z);
            if (!cell) continue;
            for (const Member& m : cell->members) {
                // A member starting at x 2 in a search starting at x 3 is visited only in column
                // 3, as max(2, 3) is 3; z works alike. The lists are being walked here, so visit
                // must not file or unfile proxies.
                if (x == std::max(m.x0, s.x0) && z == std::max(static_cast<int>(m.z0), s.z0))
                    visit(m);
            }
        }
    }
    // These are not compared with the span, so visit has to test the bounds itself.
    for (const Member& m : large_)
        visit(m);
}

// ---- Pairs ----

void GridBroadphase::AddPairs(Proxy& proxy) {
    const auto group = static_cast<uint32_t>(proxy.m_collisionFilterGroup);
    const auto mask = static_cast<uint32_t>(proxy.m_collisionFilterMask);
    ForEachMember(proxy.span, [&](const Member& m) {
        // Both sides must accept each other: group 1 with mask 2 pairs with group 2 with mask 1,
        // but not with group 2 with mask 2.
        if (m.proxy == &proxy || (group & m.mask) == 0 || (m.group & mask) == 0) return;
        if (Overlap(proxy.filed, m.filed)) pairs_->addOverlappingPair(&proxy, m.proxy);
    });
}

void GridBroadphase::DropPairs(Proxy& proxy, btDispatcher* dispatcher) {
    const std::vector<btBroadphaseProxy*>& partners = PairCache::Partners(&proxy);
    // Copied first, since removing pairs while walking the live partner list could upset the walk.
    partners_.assign(partners.begin(), partners.end());
    for (btBroadphaseProxy* base : partners_) {
        auto* partner = static_cast<Proxy*>(base);
        if (!Overlap(proxy.filed, partner->filed))
            pairs_->removeOverlappingPair(&proxy, partner, dispatcher);
    }
}

// ---- Queries ----

void GridBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                              btBroadphaseAabbCallback& callback) {
    // All bits set accepts every group, except that a proxy whose group is 0 still matches
    // nothing.
    aabbTest(aabbMin, aabbMax, callback, ~0u);
}

void GridBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                              btBroadphaseAabbCallback& callback, uint32_t groups,
                              bool withTriggers) {
    const Span span = SpanOf(aabbMin.x(), aabbMin.z(), aabbMax.x(), aabbMax.z());
    ForEachMember(span, [&](const Member& m) {
        // The cheap tests use only the member's copy. The filed bounds contain the exact ones, so
        // this loses no hit; the exact test below weeds out those that only the margin brought in.
        if ((m.group & groups) == 0 || (m.trigger && !withTriggers) ||
            !Overlap(m.filed, aabbMin, aabbMax)) {
            return;
        }
        if (BoxesOverlap(m.proxy->m_aabbMin, m.proxy->m_aabbMax, aabbMin, aabbMax))
            callback.process(m.proxy);
    });
}

// The ray's path over the ground, cell by cell, clipped to the cells that have held anything;
// around each cell of the path, the cells its swept box reaches, and one more each way for
// rounding. The large members are tested on their own.
void GridBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                             btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) {
    // A new stamp for this ray, set before any candidate: the path meets the same proxy from many
    // cells, and RayCandidate skips those already stamped.
    ++rayVisit_;
    for (const Member& m : large_)
        RayCandidate(*m.proxy, rayFrom, callback, aabbMin, aabbMax);
    if (occupied_.x0 > occupied_.x1) return;
    const btVector3 along = (rayTo - rayFrom) * callback.m_lambda_max;
    // The part of the path where the swept box may touch the occupied cells.
    const float lowX = static_cast<float>(occupied_.x0) * kCellSize - aabbMax.x();
    // The last cell ends where the next begins, hence the + 1. Subtracting the box's low side
    // allows for its reach behind the moving point: with cell 4 the last and the box reaching half
    // a cell back, the point may go to 5.5 cells.
    const float highX = static_cast<float>(occupied_.x1 + 1) * kCellSize - aabbMin.x();
    const float lowZ = static_cast<float>(occupied_.z0) * kCellSize - aabbMax.z();
    const float highZ = static_cast<float>(occupied_.z1 + 1) * kCellSize - aabbMin.z();
    float t0 = 0.0f;
    float t1 = 1.0f;
    // Narrows t0..t1, fractions of `along`, to the part between low and high. From 10 with delta
    // -10 and limits 2 and 6, the raw values are 0.8 and 0.4, swapped to 0.4..0.8. Both axes
    // narrow the same range, so an empty one means a miss.
    const auto clip = [&](float start, float delta, float low, float high) {
        // With no movement on this axis there is nothing to divide by: the path is within the
        // limits throughout or not at all.
        if (std::abs(delta) < 1e-12f) return start >= low && start <= high;
        float enter = (low - start) / delta;
        float leave = (high - start) / delta;
        if (enter > leave) std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        return t0 <= t1;
    };
    if (!clip(rayFrom.x(), along.x(), lowX, highX) || !clip(rayFrom.z(), along.z(), lowZ, highZ))
        return;
    const float startX = rayFrom.x() + along.x() * t0;
    const float startZ = rayFrom.z() + along.z() * t0;
    const float endX = rayFrom.x() + along.x() * t1;
    const float endZ = rayFrom.z() + along.z() * t1;
    int x = CellCoordinate(startX);
    int z = CellCoordinate(startZ);
    const int lastX = CellCoordinate(endX);
    const int lastZ = CellCoordinate(endZ);
    // Without movement in x the step is -1, but x already equals lastX, so it is taken only after
    // the last cell has been visited. The same goes for z.
    const int stepX = endX > startX ? 1 : -1;
    const int stepZ = endZ > startZ ? 1 : -1;
    const float dx = std::abs(endX - startX);
    const float dz = std::abs(endZ - startZ);
    // Distances along the path, in units of its length, to the next cell edge in x and in z.
    const auto firstEdge = [](float start, int cell, int step, float delta) {
        // An axis that does not move never reaches an edge, so the other one always comes first.
        if (delta < 1e-12f) return FLT_MAX;
        const float edge = static_cast<float>(step > 0 ? cell + 1 : cell) * kCellSize;
        return std::abs(edge - start) / delta;
    };
    // Starting a quarter into a cell and crossing three cells upwards, the first edge comes at
    // 0.75 / 3 = 0.25, and each further one 1/3 later.
    float nextX = firstEdge(startX, x, stepX, dx);
    float nextZ = firstEdge(startZ, z, stepZ, dz);
    const float stepTx = dx < 1e-12f ? FLT_MAX : kCellSize / dx;
    const float stepTz = dz < 1e-12f ? FLT_MAX : kCellSize / dz;
    // Each step changes one coordinate by one, so going from (0, 0) to (2, 1) takes 3 steps and
    // visits 4 cells. Counting steps bounds the walk whatever the rounding.
    const int cells = std::abs(lastX - x) + std::abs(lastZ - z);
    for (int i = 0; i <= cells; ++i) {
        RayCells(x, z, aabbMin, aabbMax, rayFrom, callback);
        // Rounding may not pass the last column or row before the last cell: it is where the
        // path ends.
        if (z == lastZ || (x != lastX && nextX < nextZ)) {
            x += stepX;
            nextX += stepTx;
        } else {
            z += stepZ;
            nextZ += stepTz;
        }
    }
}

void GridBroadphase::RayCells(int x, int z, const btVector3& aabbMin, const btVector3& aabbMax,
                              const btVector3& from, btBroadphaseRayCallback& callback) {
    const float cellX = static_cast<float>(x) * kCellSize;
    const float cellZ = static_cast<float>(z) * kCellSize;
    // The point may be anywhere in the cell, so the box reaches from the cell's low edge plus
    // aabbMin to its high edge plus aabbMax. At x 4, with half a cell each way, that is 3.5 to
    // 5.5, so cells 3 to 5, widened to 2 to 6.
    const Span reach =
        Occupied({CellCoordinate(cellX + aabbMin.x()) - 1, CellCoordinate(cellZ + aabbMin.z()) - 1,
                  CellCoordinate(cellX + kCellSize + aabbMax.x()) + 1,
                  CellCoordinate(cellZ + kCellSize + aabbMax.z()) + 1});
    for (int cx = reach.x0; cx <= reach.x1; ++cx) {
        for (int cz = reach.z0; cz <= reach.z1; ++cz) {
            const Cell* cell = FindCell(cx, cz);
            if (!cell) continue;
            for (const Member& m : cell->members)
                RayCandidate(*m.proxy, from, callback, aabbMin, aabbMax);
        }
    }
}

void GridBroadphase::RayCandidate(Proxy& proxy, const btVector3& from,
                                  btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                                  const btVector3& aabbMax) {
    if (proxy.rayVisit == rayVisit_) return;
    // Stamped whether it is hit or not, as the outcome would be the same from any other cell.
    proxy.rayVisit = rayVisit_;
    // Growing the target by the swept box turns the sweep into a plain ray: a target from 4 to 6
    // and a box from -1 to 1 give 3 to 7. These are the exact bounds, not the filed ones.
    const btVector3 bounds[2] = {proxy.m_aabbMin - aabbMax, proxy.m_aabbMax - aabbMin};
    btScalar hit = 0.0f;
    if (btRayAabb2(from, callback.m_rayDirectionInverse, callback.m_signs, bounds, hit, 0.0f,
                   callback.m_lambda_max)) {
        // Neither groups nor triggers are filtered for rays here; the callback receives every
        // proxy whose bounds are hit.
        callback.process(&proxy);
    }
}

}  // namespace stackfort
