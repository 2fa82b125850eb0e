# Writes the SHA-256 of the shipped modification database into a header, so that the setup
# program recognises the database of its own install set (cmake -P with DATABASE and OUTPUT).
file(SHA256 ${DATABASE} hash)
set(text "#pragma once\n// Made by the build from the shipped modification database.\ninline constexpr const char* kShippedDatabaseSha256 = \"${hash}\";\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUTPUT} "${text}")
endif()
