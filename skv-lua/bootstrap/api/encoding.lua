-- C_EncodingUtil: arguments are checked and converted here, the work is done
-- by the host's encoding callbacks. A namespace function whose callback is
-- missing stays undefined (a documented stub answers instead).
do
  C_EncodingUtil = rawget(_G, "C_EncodingUtil") or {}

  -- Both helpers raise at level 4: the addon line that called the namespace,
  -- above its function and the engine's closure over it.
  local function textOf(name, source)
    local kind = type(source)
    if kind == "string" then return source end
    if kind == "number" then return tostring(source) end
    error("bad argument #1 to '" .. name .. "' (string expected, got " .. kind .. ")", 4)
  end
  local function answer(ok, result)
    if ok == false then error(result, 4) end
    return result
  end
  local function ignoreFlag(options)
    return type(options) == "table" and options.ignoreSerializationErrors == true
  end

  local function define(name, hostName, wrapper)
    local host = rawget(_G, hostName)
    if type(host) == "function" then C_EncodingUtil[name] = __SKV_BASE.engineFunction(wrapper(host)) end
  end

  define("EncodeBase64", "__host_encoding_encode_base64", function(host)
    return function(source, variant) return answer(host(textOf("EncodeBase64", source), tonumber(variant) or 0)) end
  end)
  define("DecodeBase64", "__host_encoding_decode_base64", function(host)
    return function(source, variant)
      local result = answer(host(textOf("DecodeBase64", source), tonumber(variant) or 0))
      if result ~= nil then return result end
    end
  end)
  define("EncodeHex", "__host_encoding_encode_hex", function(host)
    return function(source) return answer(host(textOf("EncodeHex", source))) end
  end)
  define("DecodeHex", "__host_encoding_decode_hex", function(host)
    return function(source)
      local result = answer(host(textOf("DecodeHex", source)))
      if result ~= nil then return result end
    end
  end)
  define("CompressString", "__host_encoding_compress", function(host)
    return function(source, method, level)
      return answer(host(textOf("CompressString", source), tonumber(method) or 0, tonumber(level) or 0))
    end
  end)
  define("DecompressString", "__host_encoding_decompress", function(host)
    return function(source, method)
      return answer(host(textOf("DecompressString", source), tonumber(method) or 0))
    end
  end)
  define("SerializeCBOR", "__host_encoding_serialize_cbor", function(host)
    return function(value, options) return answer(host(value, ignoreFlag(options))) end
  end)
  define("DeserializeCBOR", "__host_encoding_deserialize_cbor", function(host)
    return function(source) return answer(host(textOf("DeserializeCBOR", source))) end
  end)
  define("SerializeJSON", "__host_encoding_serialize_json", function(host)
    return function(value, options) return answer(host(value, ignoreFlag(options))) end
  end)
  define("DeserializeJSON", "__host_encoding_deserialize_json", function(host)
    return function(source) return answer(host(textOf("DeserializeJSON", source))) end
  end)
end
