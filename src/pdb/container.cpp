#include "pdb/container.h"

#include <string>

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

ByteReader recordReader(ByteSource& file, const RecordListEntry& entry) {
  ByteReader in(file);
  in.seek(entry.dataOffset);
  return in;
}
