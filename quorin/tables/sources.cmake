list(APPEND QUORIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/decoders_pending.cpp
)
