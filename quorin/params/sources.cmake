list(APPEND QUORIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/result_array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mode01.cpp
  ${CMAKE_CURRENT_LIST_DIR}/computed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family3.cpp
)
