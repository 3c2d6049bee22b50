// The pool check in two passes: records one by one in stream order, then the references of the whole pool in pool order; the first fault found is the one reported.
#include "sim/vt/pool/vtPoolCheck.h"

#include <cstdio>
#include <functional>
#include <unordered_set>

#include "sim/vt/pool/vtPicture.h"

namespace SimVt {

namespace {

TPoolVerdict reject(uint8_t poolError, uint16_t faulty, uint16_t parent, std::string reason) {
  TPoolVerdict v;
  v.errorCodes = PoolError::kErrorsInPool;
  v.poolErrorCodes = poolError;
  v.faultyId = faulty;
  v.parentId = parent;
  v.reason = std::move(reason);
  return v;
}

std::string idText(uint16_t id) { return std::to_string(id); }

// Commands a macro may carry, with their lengths there.
bool macroCommandAllowed(uint8_t code) {
  return (code >= 160 && code <= 177) || (code >= 179 && code <= 183) || code == 188 || code == 189 || code == 190;
}

// Checks the parts of a record that need more than its layout: picture data and macro commands.
std::string recordContentFault(const TPoolObject& o) {
  if (o.type() == ObjType::PictureGraphic) {
    TPicturePixels pixels;
    std::string reason;
    if (!decodePicture(o, pixels, &reason)) return reason;
  }
  if (o.type() == ObjType::Macro) {
    const std::string commands = o.bytesOf("commands");
    const auto* p = reinterpret_cast<const uint8_t*>(commands.data());
    size_t at = 0;
    while (at < commands.size()) {
      const size_t n = macroCommandLength(p + at, commands.size() - at);
      if (n == 0) return "macro command " + std::to_string(p[at]) + " at byte " + std::to_string(at) + " is not valid";
      at += n;
    }
  }
  return std::string();
}

class TRefChecker {
public:
  TRefChecker(const TObjectPool& pool, const TCheckOptions& options) : pool_(pool), options_(options) {}

  TPoolVerdict run() {
    for (const TPoolObject& o : pool_.objects()) {
      if (!checkObject(o)) return verdict_;
    }
    return verdict_;
  }

private:
  bool fault(uint8_t code, uint16_t faulty, uint16_t parent, const std::string& reason) {
    verdict_ = reject(code, faulty, parent, reason);
    return false;
  }

  // One reference from parent to id that must be of one of the types.
  bool checkRef(uint16_t parent, uint16_t id, TTypeSet types, bool nullable, const std::string& what) {
    if (id == 0xFFFF) {
      if (nullable) return true;
      return fault(PoolFault::kOther, id, parent, what + " of " + idText(parent) + " may not be empty");
    }
    const TPoolObject* target = pool_.find(id);
    if (target == nullptr)
      return fault(PoolFault::kMissingObject, id, parent, what + " of " + idText(parent) + " names missing object " +
                                                                  idText(id));
    if ((types & typeBit(target->type())) == 0)
      return fault(PoolFault::kOther, id, parent, what + " of " + idText(parent) + " names " + idText(id) + ", a " +
                                                      target->def().name + ", which is not allowed there");
    return true;
  }

  // A child of parent in a context that allows the types: containers and object pointers pass the
  // context on to what they hold (strict rule).
  bool checkChild(uint16_t parent, uint16_t id, TTypeSet allowed, const std::string& what,
                  std::unordered_set<uint16_t>& path) {
    if (!checkRef(parent, id, allowed, false, what)) return false;
    if (!options_.strictChildren) return true;
    const TPoolObject* child = pool_.find(id);
    if (!path.insert(id).second) return true;  // a loop: drawn once, checked once
    bool good = true;
    if (child->type() == ObjType::Container) {
      for (uint32_t i = 0; good && i < child->listCount("children"); ++i)
        good = checkChild(id, readU16(child->element("children", i)), allowed, "child", path);
    } else if (child->type() == ObjType::ObjectPointer) {
      const uint16_t target = static_cast<uint16_t>(child->get("value"));
      if (target != 0xFFFF) good = checkChild(id, target, allowed, "value", path);
    }
    path.erase(id);
    return good;
  }

  bool checkObject(const TPoolObject& o) {
    const TTypeDef& def = o.def();
    for (size_t i = 0; i < def.items.size(); ++i) {
      const TItemDef& item = def.items[i];
      if (!item.isList) {
        if (item.kind != TFieldKind::Ref) continue;
        const uint16_t id = static_cast<uint16_t>(fieldValue(o.bytes.data(), o.view, static_cast<int>(i)));
        // An object pointer's value alone may name anything drawable; its parent checks the context.
        if (!checkRef(o.id(), id, item.refTypes, item.nullable, item.name)) return false;
        continue;
      }
      const uint32_t count = o.view.count[i];
      for (uint32_t e = 0; e < count; ++e) {
        const uint8_t* p = listElement(o.bytes.data(), o.view, static_cast<int>(i), e);
        switch (item.list) {
          case TListKind::Children: {
            TTypeSet allowed = TypeGroup::kDrawable;
            if (options_.strictChildren) allowed = item.refTypes != 0 ? item.refTypes : allowedChildren(o.type());
            std::unordered_set<uint16_t> path{o.id()};
            if (!checkChild(o.id(), readU16(p), allowed, "child", path)) return false;
            break;
          }
          case TListKind::Refs: {
            const uint16_t id = readU16(p);
            const bool nullable = o.type() == ObjType::InputList || o.type() == ObjType::OutputList;
            if (options_.strictChildren && item.refTypes != TypeGroup::kAny) {
              std::unordered_set<uint16_t> path{o.id()};
              if (id == 0xFFFF && nullable) break;
              if (!checkChild(o.id(), id, item.refTypes, item.name, path)) return false;
            } else if (!checkRef(o.id(), id, item.refTypes == TypeGroup::kAny ? TypeGroup::kAny : TypeGroup::kDrawable,
                                 nullable, item.name)) {
              return false;
            }
            break;
          }
          case TListKind::Macros:
            if (!checkRef(o.id(), p[1], typeBit(ObjType::Macro), false, "macro for " + eventName(p[0]))) return false;
            break;
          case TListKind::Labels:
            if (!checkRef(o.id(), readU16(p), TypeGroup::kAny, false, "labelled object") ||
                !checkRef(o.id(), readU16(p + 2), typeBit(ObjType::StringVariable), true, "label") ||
                !checkRef(o.id(), readU16(p + 5), TypeGroup::kDesignator, true, "label graphic"))
              return false;
            break;
          default:
            break;
        }
      }
    }
    return true;
  }

  const TObjectPool& pool_;
  const TCheckOptions& options_;
  TPoolVerdict verdict_;
};

}  // namespace

size_t macroCommandLength(const uint8_t* data, size_t avail) {
  if (avail == 0 || !macroCommandAllowed(data[0])) return 0;
  size_t n = 8;
  if (data[0] == 180) n = 9;
  if (data[0] == 179) {
    if (avail < 5) return 0;
    n = 5 + readU16(data + 3);
  }
  return n <= avail ? n : 0;
}

TPoolVerdict parseRecords(const uint8_t* data, size_t length, const TCheckOptions& options,
                          std::vector<TPoolObject>& out) {
  std::unordered_set<uint16_t> seen;
  size_t pos = 0;
  while (pos < length) {
    TPoolObject o;
    const TRecordResult r = parseRecord(data + pos, length - pos, options.vtVersion, o.view);
    const std::string at = " (record at byte " + std::to_string(pos) + ")";
    switch (r.error) {
      case TRecordError::None: break;
      case TRecordError::LaterVersion: return reject(PoolFault::kNotSupported, o.view.id, 0xFFFF, r.reason + at);
      case TRecordError::UnknownType:
      case TRecordError::Cut:
      case TRecordError::BadValue:
        return reject(PoolFault::kOther, o.view.id, 0xFFFF, r.reason + at);
    }
    if (!seen.insert(o.view.id).second)
      return reject(PoolFault::kOther, o.view.id, 0xFFFF, "object id " + idText(o.view.id) + " twice" + at);
    o.bytes.assign(data + pos, data + pos + o.view.length);
    const std::string content = recordContentFault(o);
    if (!content.empty()) return reject(PoolFault::kOther, o.view.id, 0xFFFF, content + at);
    pos += o.view.length;
    out.push_back(std::move(o));
  }
  return TPoolVerdict();
}

TPoolVerdict checkPool(const TObjectPool& pool, const TCheckOptions& options) {
  const TPoolObject* ws = nullptr;
  for (const TPoolObject& o : pool.objects()) {
    if (o.type() != ObjType::WorkingSet) continue;
    if (ws != nullptr)
      return reject(PoolFault::kOther, o.id(), 0xFFFF, "a second Working Set object " + idText(o.id()));
    ws = &o;
  }
  if (ws == nullptr) return reject(PoolFault::kOther, 0xFFFF, 0xFFFF, "no Working Set object");
  return TRefChecker(pool, options).run();
}

TPoolVerdict loadPool(const uint8_t* data, size_t length, const TCheckOptions& options, TObjectPool& pool) {
  pool.clear();
  std::vector<TPoolObject> objects;
  TPoolVerdict v = parseRecords(data, length, options, objects);
  if (!v.ok()) return v;
  for (TPoolObject& o : objects) pool.put(std::move(o));
  return checkPool(pool, options);
}

std::string verdictText(const TPoolVerdict& v) {
  if (v.ok()) return "accepted";
  char codes[96];
  std::snprintf(codes, sizeof codes, " (error 0x%02X, object %u, parent %u, pool error 0x%02X)", v.errorCodes,
                v.faultyId, v.parentId, v.poolErrorCodes);
  return "rejected: " + v.reason + codes;
}

}  // namespace SimVt
