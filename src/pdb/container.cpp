#include "pdb/container.h"

#include <algorithm>
#include <string>
#include <utility>

const char kCreator[] = "QZ05";

void PdbHeader::readHeader(ByteReader& in) {
  // Each field is read on its own, so that a file cut off inside the header
  // keeps the fields before the cut.
  in.readChars(&name);
  in.readU16(&attributes);
  in.readU16(&version);
  in.readU32(&creationDate);
  in.readU32(&modificationDate);
  in.readU32(&lastBackupDate);
  in.readU32(&modificationNumber);
  in.readU32(&appInfoOffset);
  in.readU32(&sortInfoOffset);
  in.readChars(&type);
  in.readChars(&creator);
  in.readU32(&uniqueIdSeed);
  in.readU32(&nextRecordListId);
  in.readU16(&recordCount);
  // Without entries the two-byte gap follows the header directly.
  if (recordCount == 0)
    in.skip(2);
}

bool openDatabase(ByteReader& in, const char* expectedType, PdbHeader* header) {
  header->readHeader(in);
  if (fieldText(header->creator) != kCreator)
    return false;
  return fieldText(header->type) == expectedType;
}

std::vector<RecordListEntry> readRecordList(ByteReader& in, uint16_t recordCount) {
  std::vector<RecordListEntry> entries;
  entries.reserve(recordCount);
  for (uint16_t i = 0; i < recordCount; ++i) {
    // Both numbers of an entry in one read; a cut entry is not listed.
    std::array<uint8_t, 8> bytes{};
    if (!in.readArray(&bytes))
      break;
    RecordListEntry entry;
    entry.dataOffset = swap32({bytes[0], bytes[1], bytes[2], bytes[3]});
    entry.attributesAndUniqueId = swap32({bytes[4], bytes[5], bytes[6], bytes[7]});
    entries.push_back(entry);
  }
  if (recordCount != 0)
    in.skip(2);
  return entries;
}

bool readStructure(ByteSource& file, const char* expectedType, PdbHeader* header, uint8_t* block,
                   size_t blockSize, std::vector<RecordListEntry>* entries, DamageReport* damage) {
  // The identity is checked on the header alone, before anything else of
  // the file is looked at.
  ByteReader in(file);
  if (!openDatabase(in, expectedType, header))
    return false;
  *entries = readRecordList(in, header->recordCount);
  in.readBytes(block, blockSize);
  damage->recordCount = header->recordCount;
  damage->structureCutOff = in.failed;
  damage->unreadableRecords = static_cast<uint32_t>(header->recordCount - entries->size());
  return true;
}

std::vector<RecordExtent> recordExtents(const std::vector<RecordListEntry>& entries,
                                        uint64_t fileSize) {
  // The entries by offset, and by list position among equal offsets.
  std::vector<std::pair<uint64_t, size_t>> byOffset;
  byOffset.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    byOffset.emplace_back(entries[i].dataOffset, i);
  // A backup stores its records in list order, so the entries mostly come
  // sorted already.
  if (!std::is_sorted(byOffset.begin(), byOffset.end()))
    std::sort(byOffset.begin(), byOffset.end());
  std::vector<RecordExtent> extents(entries.size());
  for (size_t group = 0; group < byOffset.size();) {
    const uint64_t begin = byOffset[group].first;
    size_t next = group;
    while (next < byOffset.size() && byOffset[next].first == begin)
      ++next;
    const uint64_t end = next < byOffset.size() ? byOffset[next].first : fileSize;
    for (size_t k = group; k < next; ++k) {
      RecordExtent& extent = extents[byOffset[k].second];
      extent.begin = begin;
      extent.end = std::max(begin, std::min(end, fileSize));
      extent.firstSharer = byOffset[group].second;
    }
    group = next;
  }
  return extents;
}

ByteReader recordReader(ByteSource& file, const RecordExtent& extent) {
  ByteReader in(file);
  in.seek(extent.begin);
  in.limit = std::min(extent.end, file.size());
  return in;
}
