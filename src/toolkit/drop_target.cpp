/*
 * Turns the platform's drag-and-drop callbacks into the frame's drag events. dragEnter wraps the
 * drag's data in a CDropPayload and keeps it in process-wide state, together with the CDropTarget
 * it came through. dragOver, dragLeave and drop hand that payload to the frame at the current
 * pointer position. Leave and drop then release it, as does destroying the target that holds it.
 * The payload gives out its items one at a time as NUL-terminated copies: a text as a single item,
 * otherwise each file path.
 */
#include "drop_target.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame.h"
#include "paint_context.h"

namespace orbitone {
namespace {

namespace pf = platform;

// Process-wide: the payload of the drag going on and the target it came through.
CDropPayload* currentPayload = nullptr;
CDropTarget* payloadTarget = nullptr;

void releaseCurrentPayload() {
    // Both globals are cleared before release runs, so no drag is current while the payload is
    // torn down.
    CDropPayload* payload = std::exchange(currentPayload, nullptr);
    payloadTarget = nullptr;
    if (payload != nullptr) payload->release();
}

std::unique_ptr<char[]> copyOf(const std::string& text) {
    // One extra byte for the terminator; callers report the size without it, so "abc" gives a
    // 4-byte buffer and a size of 3.
    auto buffer = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(buffer.get(), text.data(), text.size());
    buffer[text.size()] = '\0';
    return buffer;
}

// Where the pointer is in the frame, through a context of the frame as for any event.
template <typename Call>
void atPointer(CFrame* frame, Call call) {
    CPaintContext* context = frame->acquirePaintContext();
    Point where{0, 0};
    frame->getMousePosition(context, where);
    call(context, where);
    // The context acquired for the call is released afterwards.
    context->release();
}

}  // namespace

CDropPayload* currentDropPayload() { return currentPayload; }

// ---------------------------------------------------------------------------------
// CDropPayload

CDropPayload::CDropPayload(pf::DragData* data) : dataObject(data) {
    if (dataObject == nullptr) return;
    // A text takes precedence over files, so such a drag counts as one item.
    if (dataObject->text()) {
        itemCount = 1;
    } else if (const auto files = dataObject->files()) {
        itemCount = std::int32_t(files->size());
    }
}

std::int32_t CDropPayload::getItemType(std::int32_t) {
    // The index is ignored: every item has the type of the whole payload.
    return dataObject != nullptr && dataObject->text() ? kDropItemText : kDropItemFile;
}

const char* CDropPayload::getFirstItem(std::int32_t& size, std::int32_t& type) {
    // Restarts the enumeration at the first item.
    nextIndex = 0;
    return getNextItem(size, type);
}

const char* CDropPayload::getNextItem(std::int32_t& size, std::int32_t& type) {
    // 1.
    itemBuffer.reset();
    size = 0;
    type = kDropItemNone;
    // 2. A text first, else a file list.
    if (dataObject == nullptr) return nullptr;
    const std::optional<std::string> text = dataObject->text();
    std::optional<std::vector<std::string>> files;
    if (!text) files = dataObject->files();
    if (!text && !files) return nullptr;
    // 3.
    const std::int32_t index = nextIndex++;
    // 4. A file: its path, a link's as the path it points at.
    if (files) {
        // Past the last file this returns null, while the index keeps advancing with each call.
        if (index < 0 || std::size_t(index) >= files->size()) return nullptr;
        std::string path = (*files)[std::size_t(index)];
        if (auto target = pf::resolveShellLink(path)) path = std::move(*target);
        itemBuffer = copyOf(path);
        size = std::int32_t(path.size());
        type = kDropItemFile;
        return itemBuffer.get();
    }
    // 5. The text, once.
    if (index != 0) return nullptr;
    itemBuffer = copyOf(*text);
    size = std::int32_t(text->size());
    type = kDropItemText;
    return itemBuffer.get();
}

// ---------------------------------------------------------------------------------
// CDropTarget

CDropTarget::~CDropTarget() {
    if (payloadTarget == this) releaseCurrentPayload();
}

std::int32_t CDropTarget::addReference() { return ++referenceCount; }

std::int32_t CDropTarget::releaseReference() {
    // Returns the remaining count; at zero the target deletes itself, so the caller must not use
    // it afterwards.
    if (--referenceCount > 0) return referenceCount;
    delete this;
    return 0;
}

void CDropTarget::dragEnter(pf::DragData* data, std::uint32_t, pf::PixelPoint, pf::DropEffect& effect) {
    if (data == nullptr || frame == nullptr) {
        // A missing frame or missing data makes the source treat the drop as refused.
        effect = pf::kDropEffectNone;
        return;
    }
    // An enter without the leave of the drag before (its source went away): that one is over.
    releaseCurrentPayload();
    currentPayload = new CDropPayload(data);
    payloadTarget = this;
    atPointer(frame, [&](CPaintContext* context, Point where) {
        frame->onDragEntering(context, currentPayload, where);
    });
    // Move is reported on every accepted enter, whatever the frame did with it.
    effect = pf::kDropEffectMove;
}

void CDropTarget::dragOver(std::uint32_t, pf::PixelPoint, pf::DropEffect& effect) {
    // With no drag current, effect is left as the caller passed it.
    if (currentPayload == nullptr || frame == nullptr) return;
    atPointer(frame, [&](CPaintContext* context, Point where) {
        frame->onDragMoving(context, currentPayload, where);
    });
    effect = pf::kDropEffectMove;
}

void CDropTarget::dragLeave() {
    if (currentPayload == nullptr || frame == nullptr) return;
    atPointer(frame, [&](CPaintContext* context, Point where) {
        frame->onDragLeaving(context, currentPayload, where);
    });
    releaseCurrentPayload();
}

void CDropTarget::drop(pf::DragData*, std::uint32_t, pf::PixelPoint, pf::DropEffect& effect) {
    if (currentPayload == nullptr || frame == nullptr) return;
    bool taken = false;
    atPointer(frame, [&](CPaintContext* context, Point where) {
        taken = frame->onDropItems(context, currentPayload, where);
    });
    releaseCurrentPayload();
    // The source learns that nothing took its data.
    if (!taken) effect = pf::kDropEffectNone;
}

}  // namespace orbitone
