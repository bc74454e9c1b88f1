#pragma once
// The names that a record header needs to declare its reading and writing
// functions, without the reader, the writer or the record machinery.

#include "skv/core/result.h"

namespace skv {

class JsonValue;
class JsonObject;
struct JsonMember;
class JsonTextReader;
class JsonWriter;
struct JsonError;

template <class T>
using JsonResult = Result<T, JsonError>;

// How values of a type read and write; json_record.h defines the kinds.
template <class T, class Enable = void>
struct JsonKind;

// A record's JSON name and fields, declared apart from the record in a
// `*_json.h` header (see json_record.h).
template <class T>
struct JsonFields;

// The names of an enumeration's values (see json_record.h).
template <class E>
struct JsonEnumNames;

}  // namespace skv
