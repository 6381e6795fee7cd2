# Collects every text the player sees into POT: the game's Tr(...) and TrNoop(...) texts, the
# words of the service's push messages and the server address parser's refusals. With PO, also checks that translation: it must
# translate each of them (none missing, none fuzzy) and pass msgfmt's checks.
#   cmake -DSOURCE_DIR=... -DPOT=out.pot [-DPO=de.po] -P Texts.cmake
find_program(XGETTEXT xgettext REQUIRED)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/game/*.cpp ${SOURCE_DIR}/src/game/*.hpp
     ${SOURCE_DIR}/src/apps/game/*.cpp ${SOURCE_DIR}/src/apps/game/*.hpp)
list(SORT sources)
# Texts are never printf formats: a "%" in them ("24% of the time") is a plain sign.
set(common --language=C++ --from-code=UTF-8 --sort-output
           --package-name=quartet --directory=${SOURCE_DIR})
execute_process(
  COMMAND ${XGETTEXT} ${common} --keyword=Tr --keyword=TrNoop --flag=Tr:1:no-c-format
          --flag=TrNoop:1:no-c-format -o ${POT} ${sources}
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "xgettext failed over the game's sources")
endif()
# The push messages' words live with the protocol the service shares, and why a server address
# is refused with its parser; every string of those files is a text.
execute_process(
  COMMAND ${XGETTEXT} ${common} --join-existing --extract-all -o ${POT} src/protocol/Push.hpp
          src/services/ServiceUrlErrors.hpp
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "xgettext failed over the push messages")
endif()
if(NOT PO)
  return()
endif()

find_program(MSGCMP msgcmp REQUIRED)
find_program(MSGFMT msgfmt REQUIRED)
# msgcmp fails on a text of the template that PO lacks or leaves untranslated or fuzzy.
execute_process(COMMAND ${MSGCMP} ${PO} ${POT} RESULT_VARIABLE status ERROR_VARIABLE missing)
if(status)
  message(FATAL_ERROR "${PO} does not translate every text:\n${missing}")
endif()
execute_process(COMMAND ${MSGFMT} --check --statistics -o /dev/null ${PO}
                RESULT_VARIABLE status ERROR_VARIABLE statistics)
if(status OR statistics MATCHES "untranslated|fuzzy")
  message(FATAL_ERROR "${PO}: ${statistics}")
endif()
message(STATUS "${PO}: ${statistics}")
