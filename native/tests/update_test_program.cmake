# A build of the program for the real-window self-update test: the released
# program in all but its build-time update settings, which point at a loopback
# update server on a fixed port and trust a signing key made for this build
# tree only. It is built on request (`cmake --build build --target
# orvane-update-test`, as scripts/test.sh does), never by default and never
# installed.

set(ORVANE_UPDATE_TEST_PORT 29417 CACHE STRING "Loopback port of the update server the update test build asks")
set(ORVANE_UPDATE_TEST_DIR ${CMAKE_BINARY_DIR}/update-test)
file(MAKE_DIRECTORY ${ORVANE_UPDATE_TEST_DIR})

# The signing key is made once per build tree with the same library the
# program verifies with; its raw public key is the last 32 bytes of the DER form.
find_program(ORVANE_OPENSSL openssl REQUIRED)
set(ORVANE_UPDATE_TEST_KEY ${ORVANE_UPDATE_TEST_DIR}/signing-key.pem)
if(NOT EXISTS ${ORVANE_UPDATE_TEST_KEY})
  execute_process(COMMAND ${ORVANE_OPENSSL} genpkey -algorithm ed25519 -out ${ORVANE_UPDATE_TEST_KEY}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${ORVANE_OPENSSL} pkey -in ${ORVANE_UPDATE_TEST_KEY} -pubout -outform DER
    -out ${ORVANE_UPDATE_TEST_DIR}/signing-key.pub.der
  COMMAND_ERROR_IS_FATAL ANY)
file(READ ${ORVANE_UPDATE_TEST_DIR}/signing-key.pub.der ORVANE_UPDATE_TEST_PUBLIC_DER HEX)
string(LENGTH "${ORVANE_UPDATE_TEST_PUBLIC_DER}" der_length)
math(EXPR key_start "${der_length} - 64")
string(SUBSTRING "${ORVANE_UPDATE_TEST_PUBLIC_DER}" ${key_start} 64 ORVANE_UPDATE_TEST_PUBLIC_KEY)

set(ORVANE_UPDATE_TEST_SERVER "http://127.0.0.1:${ORVANE_UPDATE_TEST_PORT}")
orvane_build_ui(ui_dist_update_test ${ORVANE_UPDATE_TEST_DIR}/ui-dist
  VITE_UPDATE_API_BASE_URL=${ORVANE_UPDATE_TEST_SERVER})
orvane_embedded_ui(ORVANE_UPDATE_TEST_UI ${ORVANE_UPDATE_TEST_DIR}/generated
  ${ORVANE_UPDATE_TEST_DIR}/ui-dist ui_dist_update_test)

add_executable(orvane-update-test EXCLUDE_FROM_ALL
  ${ORVANE_SRC}/main.cpp ${ORVANE_SRC}/config/update_settings.cpp ${ORVANE_UPDATE_TEST_UI})
target_link_libraries(orvane-update-test PRIVATE orvane_core)
target_compile_definitions(orvane-update-test PRIVATE
  ORVANE_UPDATE_SERVER="${ORVANE_UPDATE_TEST_SERVER}" ORVANE_UPDATE_PUBLIC_KEYS="${ORVANE_UPDATE_TEST_PUBLIC_KEY}")
set_target_properties(orvane-update-test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVANE_UPDATE_TEST_DIR})

# What the test needs to know of this build.
file(WRITE ${ORVANE_UPDATE_TEST_DIR}/update-test.json
  "{\n  \"program\": \"${ORVANE_UPDATE_TEST_DIR}/orvane-update-test\",\n"
  "  \"port\": ${ORVANE_UPDATE_TEST_PORT},\n  \"signingKey\": \"${ORVANE_UPDATE_TEST_KEY}\"\n}\n")
