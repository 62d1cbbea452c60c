// The edit behind `orvane-tags set`: put items into the tags a file already
// has and write them back as one tag, or leave the file as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_file.h"
#include "tags/file_tags.h"

namespace orvane::tags_tool {

// One NAME=VALUE of the command line; an empty value removes the item.
struct ItemPut {
  std::string name;   // a key that IsGoodItemName accepts and IsReservedItemName does not
  std::string value;  // UTF-8
};

// APEv2 keys: 2 to 255 printable ASCII characters. Names go into the file
// through the ANSI code page and come back only when they are printable
// ASCII: anything else would stop every reader's loading.
bool IsGoodItemName(std::string_view name);
// Keys the format reserves (ID3, TAG, OggS, MP+, in any case): other readers
// refuse a tag that holds one.
bool IsReservedItemName(std::string_view name);

enum class SetOutcome {
  kDone,
  kIncompleteLoad,  // items of the APE tag did not load: writing would lose them
  kOversizeTag,     // the file ends in an APE tag too large to load
  kDamagedTail,     // the file's end holds what is not a whole tag (FindTailFault)
  kReadOnlyItem,    // a put names a read-only item (failedPut says which)
  kStoreFull,       // a put would be the 257th item
  kNoMemory,
  kCommitRefused,   // the old tags could not be read or cut, or memory ran out
  kWriteFailed,     // the new tag's write failed; the old tags are back
  kWriteFailedCut,  // ... and could not be put back: the file ends with its audio
};

// Puts every item in order into the tags of file (tags made over it), then
// commits them as an APEv2 tag when ape and an ID3v1 block when id3v1 (see
// FileTags::CommitKinds). Every outcome but the last two leaves the file
// untouched. *failedPut gets the index of the put that failed.
SetOutcome SetItems(platform::ByteFile& file, tags::FileTags& tags,
                    const std::vector<ItemPut>& puts, bool ape, bool id3v1, size_t* failedPut);

// SetItems in its two steps: the puts into the store (the file untouched),
// then the commit of the store.
SetOutcome PutItems(tags::FileTags& tags, const std::vector<ItemPut>& puts, size_t* failedPut);
SetOutcome CommitItems(platform::ByteFile& file, tags::FileTags& tags, bool ape, bool id3v1);

// The name of the first item of the store that an ID3v1 block cannot hold
// in full (a text cut at its field's width or not in the block's code page,
// a track that is no plain number up to 255, a genre without a number, a
// name the block has no field for, a binary or multi-value item), "" when
// the block holds them all. The comment may take 30 bytes without a track.
std::string Id3v1Misfit(tags::FileTags& tags);

// What an ID3v1 block cannot hold of the puts, one line each ("Title is cut
// to 30 bytes: ..."), for the puts whose names are the block's fields.
// Throws std::bad_alloc.
std::vector<std::string> Id3v1Losses(const std::vector<ItemPut>& puts);

}  // namespace orvane::tags_tool
