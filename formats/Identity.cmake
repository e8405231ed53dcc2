# Plug-in identity shared by every format. The VST3 class IDs, the VST2 unique ID and the
# AAX identifiers are derived by JUCE from the two four-character codes.
set(MORVELANTE_PRODUCT_NAME        "Morvelante")
set(MORVELANTE_MANUFACTURER        "Lindreth")
set(MORVELANTE_COMPANY_LEGAL_NAME  "Lindreth Ltd")
set(MORVELANTE_VERSION             "5.3")
set(MORVELANTE_MANUFACTURER_CODE   "Lndr")
set(MORVELANTE_PLUGIN_CODE         "Mrvl")
set(MORVELANTE_BUNDLE_ID           "com.lindreth.morvelante")
