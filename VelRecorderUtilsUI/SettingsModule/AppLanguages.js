.pragma library

// The interface languages of both menus, in menu order. Names are shown in their own language;
// the codes are stored as they stand.
var list = [
    { name: "English", code: "en" },
    { name: "Fran\u00E7ais", code: "fr" },
    { name: "Italiano", code: "it" },
    { name: "Deutsch", code: "de" },
    { name: "Espa\u00F1ol", code: "es" },
    { name: "Portugu\u00EAs", code: "pt" },
    { name: "\u65E5\u672C\u8A9E", code: "ja" },
    { name: "\uD55C\uAD6D\uC5B4", code: "ko" },
    { name: "\u7E41\u9AD4\u4E2D\u6587", code: "zh_TW" },
    { name: "\u7B80\u4F53\u4E2D\u6587", code: "zh_cn" }
]
