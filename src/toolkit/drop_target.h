// Drops on the frame's window: CDropTarget, what the window system tells of drags, and
// CDropPayload, what a drag carries as the views see it.
//
// The target turns each drag into the frame's view operations onDragEntering,
// onDragMoving, onDragLeaving and onDropItems (the frame routes them to the child under
// the pointer). Over the frame a drag is always answered with the move effect, so the
// source shows the move cursor whether or not a view takes the drop; a drop that no view
// takes is answered with no effect, so the source knows it was refused.
//
// [ui thread] There is at most one drag at a time: the payload of the drag going on is
// held process-wide from its enter until it leaves or is dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "ref_counted.h"
#include "windowing.h"

namespace orbitone {

class CFrame;

// Item types of getNextItem.
inline constexpr std::int32_t kDropItemFile = 0;
inline constexpr std::int32_t kDropItemText = 1;
inline constexpr std::int32_t kDropItemNone = -1;

// What a drag carries: one text, or a list of files. Views that want to keep an item
// copy it during the call that handed them the payload.
class CDropPayload : public CRefCounted {
public:
    // `dataObject` is the platform's and is not held: it lives as long as the drag.
    explicit CDropPayload(platform::DragData* dataObject);
    ~CDropPayload() override = default;

    // 1 for a text, the number of files for a file list, 0 when the drag carries neither.
    std::int32_t getItemCount() const { return itemCount; }
    // kDropItemText when the drag carries a text, else kDropItemFile; `index` is not
    // consulted.
    std::int32_t getItemType(std::int32_t index);
    // Starts again from the first item; see getNextItem.
    const char* getFirstItem(std::int32_t& size, std::int32_t& type);
    // The next item, zero-terminated, valid until the next call or the payload's end;
    // `size` gets its length in bytes and `type` its kDropItem type. A file is its full
    // path (a symbolic link as the path of what it points at); a text comes once. Null
    // (size 0, type kDropItemNone) when there is no more.
    const char* getNextItem(std::int32_t& size, std::int32_t& type);

private:
    platform::DragData* dataObject;  // not owned
    std::int32_t itemCount = 0;
    std::int32_t nextIndex = 0;
    std::unique_ptr<char[]> itemBuffer;  // the item answered last
};

// The object registered for the frame's window. Registration holds its one reference;
// revoking the registration (or the window's end) gives it back, which destroys it.
class CDropTarget final : public platform::DropTarget {
public:
    explicit CDropTarget(CFrame* frame) : frame(frame) {}
    CDropTarget(const CDropTarget&) = delete;
    CDropTarget& operator=(const CDropTarget&) = delete;

    std::int32_t addReference() override;
    // At 0 the target is destroyed (answering 0).
    std::int32_t releaseReference() override;
    std::int32_t getReferenceCount() const { return referenceCount; }
    CFrame* getFrame() const { return frame; }

    // The platform's point and keys are not used: positions come from the cursor.
    void dragEnter(platform::DragData* data, std::uint32_t keys, platform::PixelPoint screen,
                   platform::DropEffect& effect) override;
    void dragOver(std::uint32_t keys, platform::PixelPoint screen, platform::DropEffect& effect) override;
    void dragLeave() override;
    void drop(platform::DragData* data, std::uint32_t keys, platform::PixelPoint screen,
              platform::DropEffect& effect) override;

private:
    // A drag of this target's that is still going on ends with it.
    ~CDropTarget();

    std::int32_t referenceCount = 0;
    CFrame* frame;  // not owned
};

// The payload of the drag going on, or null.
CDropPayload* currentDropPayload();

}  // namespace orbitone
