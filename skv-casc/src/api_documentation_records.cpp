#include "skv/casc/api_documentation_records.h"

namespace skv {

std::string qualified_api_name(const DocumentedApiSignature& signature) {
    if (signature.namespace_name) return *signature.namespace_name + "." + signature.function_name;
    return signature.function_name;
}

}  // namespace skv
