// The built-in local model catalogue. Revisions and digests are all zeros
// until the real values are supplied: see kiv-speech/README.md.

#include "local/local_models_data.h"

namespace kiv::speech {

std::string_view local_models_json() {
  static constexpr std::string_view kText = R"json([
 {
  "id": "didoz-computer/parakeet-unified-en-0.6b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet Unified English 0.6B",
  "description": "Fast English model that handles both live and recorded speech.",
  "filename": "parakeet-unified-en-0.6b-Q8_0.gguf",
  "size": 731357568,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 3.99
    }
   },
   "secondsPer30s": 1.19
  },
  "recommended": true,
  "supportsStreaming": true,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/nemotron-3.5-asr-streaming-0.6b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Nemotron 3.5 ASR Streaming 0.6B",
  "description": "Low-latency English streaming model with punctuation and capitals.",
  "filename": "nemotron-3.5-asr-streaming-0.6b-Q8_0.gguf",
  "size": 652871264,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "other",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 4.6
    }
   },
   "secondsPer30s": 1.05
  },
  "recommended": true,
  "supportsStreaming": true,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/canary-180m-flash-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Canary 180M Flash",
  "description": "Small and quick; English, German, Spanish and French.",
  "filename": "canary-180m-flash-Q8_0.gguf",
  "size": 213648096,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en",
   "de",
   "es",
   "fr"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 6.1
    },
    "de": {
     "grade": "B",
     "errorPercent": 8.08
    },
    "es": {
     "grade": "B+",
     "errorPercent": 7.02
    },
    "fr": {
     "grade": "B-",
     "errorPercent": 10.07
    }
   },
   "secondsPer30s": 0.62
  },
  "recommended": true,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/cohere-transcribe-03-2026-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Cohere Transcribe",
  "description": "Very accurate in fourteen languages; needs a fast computer.",
  "filename": "cohere-transcribe-03-2026-Q8_0.gguf",
  "size": 2143118464,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "fr",
   "de",
   "it",
   "es",
   "pt",
   "el",
   "nl",
   "pl",
   "zh",
   "ja",
   "ko",
   "vi",
   "ar"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 3.9
    },
    "fr": {
     "grade": "A",
     "errorPercent": 4.24
    },
    "de": {
     "grade": "A-",
     "errorPercent": 6.41
    },
    "it": {
     "grade": "A-",
     "errorPercent": 5.61
    },
    "es": {
     "grade": "A",
     "errorPercent": 4.17
    },
    "pt": {
     "grade": "A-",
     "errorPercent": 6.27
    },
    "el": {
     "grade": "A",
     "errorPercent": 4.08
    },
    "nl": {
     "grade": "A-",
     "errorPercent": 5.93
    },
    "pl": {
     "grade": "A",
     "errorPercent": 4.23
    },
    "zh": {
     "grade": "A",
     "errorPercent": 4.32
    },
    "ja": {
     "grade": "A-",
     "errorPercent": 5.89
    },
    "ko": {
     "grade": "B+",
     "errorPercent": 7.77
    },
    "vi": {
     "grade": "A",
     "errorPercent": 4.48
    },
    "ar": {
     "grade": "A",
     "errorPercent": 4.94
    }
   },
   "secondsPer30s": 2.85
  },
  "recommended": true,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/whisper-medium-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Medium",
  "description": "Understands 99 languages and can translate into English.",
  "filename": "whisper-medium-Q8_0.gguf",
  "size": 831538144,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "zh",
   "de",
   "es",
   "ru",
   "ko",
   "fr",
   "ja",
   "pt",
   "tr",
   "pl",
   "ca",
   "nl",
   "ar",
   "sv",
   "it",
   "id",
   "hi",
   "fi",
   "vi",
   "he",
   "uk",
   "el",
   "ms",
   "cs",
   "ro",
   "da",
   "hu",
   "ta",
   "no",
   "th",
   "ur",
   "hr",
   "bg",
   "lt",
   "la",
   "mi",
   "ml",
   "cy",
   "sk",
   "te",
   "fa",
   "lv",
   "bn",
   "sr",
   "az",
   "sl",
   "kn",
   "et",
   "mk",
   "br",
   "eu",
   "is",
   "hy",
   "ne",
   "mn",
   "bs",
   "kk",
   "sq",
   "sw",
   "gl",
   "mr",
   "pa",
   "si",
   "km",
   "sn",
   "yo",
   "so",
   "af",
   "oc",
   "ka",
   "be",
   "tg",
   "sd",
   "gu",
   "am",
   "yi",
   "lo",
   "uz",
   "fo",
   "ht",
   "ps",
   "tk",
   "nn",
   "mt",
   "sa",
   "lb",
   "my",
   "bo",
   "tl",
   "mg",
   "as",
   "tt",
   "haw",
   "ln",
   "ha",
   "ba",
   "jv",
   "su"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.8
    },
    "zh": {
     "grade": "C",
     "errorPercent": 16.72
    },
    "de": {
     "grade": "D",
     "errorPercent": 22.29
    },
    "es": {
     "grade": "C",
     "errorPercent": 15.84
    },
    "ru": {
     "grade": "A-",
     "errorPercent": 6.1
    },
    "ko": {
     "grade": "C+",
     "errorPercent": 12.7
    },
    "fr": {
     "grade": "D",
     "errorPercent": 22.79
    },
    "ja": {
     "grade": "B+",
     "errorPercent": 6.61
    },
    "pt": {
     "grade": "C-",
     "errorPercent": 20.74
    },
    "tr": {
     "grade": "B-",
     "errorPercent": 10.84
    },
    "pl": {
     "grade": "B",
     "errorPercent": 8.31
    },
    "ca": {
     "grade": "B+",
     "errorPercent": 7.85
    },
    "nl": {
     "grade": "B-",
     "errorPercent": 11.17
    },
    "ar": {
     "grade": "C-",
     "errorPercent": 20.0
    },
    "sv": {
     "grade": "B",
     "errorPercent": 8.94
    },
    "it": {
     "grade": "C",
     "errorPercent": 15.92
    },
    "id": {
     "grade": "C",
     "errorPercent": 16.92
    },
    "hi": {
     "grade": "B-",
     "errorPercent": 12.28
    },
    "fi": {
     "grade": "C",
     "errorPercent": 15.33
    },
    "vi": {
     "grade": "B+",
     "errorPercent": 6.89
    },
    "he": {
     "grade": "B+",
     "errorPercent": 6.84
    },
    "uk": {
     "grade": "B",
     "errorPercent": 9.38
    },
    "el": {
     "grade": "C",
     "errorPercent": 17.64
    },
    "ms": {
     "grade": "C+",
     "errorPercent": 13.24
    },
    "cs": {
     "grade": "B-",
     "errorPercent": 11.27
    },
    "ro": {
     "grade": "C",
     "errorPercent": 15.99
    },
    "da": {
     "grade": "C+",
     "errorPercent": 13.69
    },
    "hu": {
     "grade": "B-",
     "errorPercent": 11.02
    },
    "ta": {
     "grade": "C-",
     "errorPercent": 19.62
    },
    "no": {
     "grade": "C",
     "errorPercent": 17.96
    },
    "th": {
     "grade": "B-",
     "errorPercent": 10.05
    },
    "ur": {
     "grade": "C",
     "errorPercent": 15.79
    },
    "hr": {
     "grade": "C+",
     "errorPercent": 14.94
    },
    "bg": {
     "grade": "C-",
     "errorPercent": 21.03
    },
    "lt": {
     "grade": "C-",
     "errorPercent": 18.49
    },
    "la": {
     "grade": "B-",
     "errorPercent": 10.81
    },
    "mi": {
     "grade": "D",
     "errorPercent": 22.86
    },
    "ml": {
     "grade": "B+",
     "errorPercent": 7.85
    },
    "cy": {
     "grade": "C+",
     "errorPercent": 13.08
    },
    "sk": {
     "grade": "C-",
     "errorPercent": 18.97
    },
    "te": {
     "grade": "B",
     "errorPercent": 8.44
    },
    "fa": {
     "grade": "C+",
     "errorPercent": 14.31
    },
    "lv": {
     "grade": "A-",
     "errorPercent": 6.48
    },
    "bn": {
     "grade": "C",
     "errorPercent": 17.43
    },
    "sr": {
     "grade": "C-",
     "errorPercent": 19.1
    },
    "az": {
     "grade": "C",
     "errorPercent": 15.77
    },
    "sl": {
     "grade": "C-",
     "errorPercent": 21.03
    },
    "kn": {
     "grade": "B-",
     "errorPercent": 11.26
    },
    "et": {
     "grade": "C",
     "errorPercent": 17.9
    },
    "mk": {
     "grade": "C",
     "errorPercent": 16.14
    },
    "br": {
     "grade": "C",
     "errorPercent": 15.89
    },
    "eu": {
     "grade": "C+",
     "errorPercent": 13.74
    },
    "is": {
     "grade": "C-",
     "errorPercent": 20.42
    },
    "hy": {
     "grade": "D",
     "errorPercent": 22.24
    },
    "ne": {
     "grade": "C+",
     "errorPercent": 14.05
    },
    "mn": {
     "grade": "C",
     "errorPercent": 17.36
    },
    "bs": {
     "grade": "B+",
     "errorPercent": 6.86
    },
    "kk": {
     "grade": "C-",
     "errorPercent": 18.01
    },
    "sq": {
     "grade": "C",
     "errorPercent": 17.06
    },
    "sw": {
     "grade": "D",
     "errorPercent": 23.08
    },
    "gl": {
     "grade": "C-",
     "errorPercent": 20.1
    },
    "mr": {
     "grade": "B-",
     "errorPercent": 10.75
    },
    "pa": {
     "grade": "C+",
     "errorPercent": 12.51
    },
    "si": {
     "grade": "C",
     "errorPercent": 17.43
    },
    "km": {
     "grade": "A-",
     "errorPercent": 6.19
    },
    "sn": {
     "grade": "C+",
     "errorPercent": 13.83
    },
    "yo": {
     "grade": "B",
     "errorPercent": 8.72
    },
    "so": {
     "grade": "B+",
     "errorPercent": 7.84
    },
    "af": {
     "grade": "B+",
     "errorPercent": 6.83
    },
    "oc": {
     "grade": "C-",
     "errorPercent": 19.17
    },
    "ka": {
     "grade": "B",
     "errorPercent": 8.05
    },
    "be": {
     "grade": "B-",
     "errorPercent": 10.11
    },
    "tg": {
     "grade": "C+",
     "errorPercent": 12.6
    },
    "sd": {
     "grade": "C-",
     "errorPercent": 20.96
    },
    "gu": {
     "grade": "B+",
     "errorPercent": 7.2
    },
    "am": {
     "grade": "C+",
     "errorPercent": 13.62
    },
    "yi": {
     "grade": "C",
     "errorPercent": 15.36
    },
    "lo": {
     "grade": "C-",
     "errorPercent": 21.17
    },
    "uz": {
     "grade": "C-",
     "errorPercent": 20.06
    },
    "nn": {
     "grade": "C-",
     "errorPercent": 20.83
    },
    "mt": {
     "grade": "B-",
     "errorPercent": 10.64
    },
    "tl": {
     "grade": "C+",
     "errorPercent": 13.03
    }
   },
   "secondsPer30s": 7.34
  },
  "recommended": true,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/Voxtral-Mini-4B-Realtime-2602-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Voxtral Mini 4B Realtime",
  "description": "Live transcription in 13 languages with very low delay; large.",
  "descriptionWindows": "Live transcription in 13 languages with very low delay; large. Runs best with a recent graphics card.",
  "filename": "Voxtral-Mini-4B-Realtime-2602-Q8_0.gguf",
  "size": 4731791648,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "fr",
   "es",
   "de",
   "ru",
   "zh",
   "ja",
   "it",
   "pt",
   "nl",
   "ar",
   "hi",
   "ko"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 4.4
    },
    "fr": {
     "grade": "A-",
     "errorPercent": 6.45
    },
    "es": {
     "grade": "B",
     "errorPercent": 9.46
    },
    "de": {
     "grade": "B",
     "errorPercent": 9.88
    },
    "ru": {
     "grade": "A+",
     "errorPercent": 2.9
    },
    "zh": {
     "grade": "A-",
     "errorPercent": 5.26
    },
    "ja": {
     "grade": "A-",
     "errorPercent": 5.41
    },
    "it": {
     "grade": "A-",
     "errorPercent": 5.73
    },
    "pt": {
     "grade": "A-",
     "errorPercent": 5.73
    },
    "nl": {
     "grade": "B+",
     "errorPercent": 7.17
    },
    "ar": {
     "grade": "B+",
     "errorPercent": 7.77
    },
    "hi": {
     "grade": "A-",
     "errorPercent": 5.9
    },
    "ko": {
     "grade": "A",
     "errorPercent": 4.42
    }
   },
   "secondsPer30s": 39.47
  },
  "recommended": false,
  "supportsStreaming": true,
  "supportsLanguageDetection": true,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-ultra-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet Ultra",
  "description": "The most accurate English Parakeet; slower and larger.",
  "filename": "parakeet-ultra-Q8_0.gguf",
  "size": 2482961728,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 3.2
    }
   },
   "secondsPer30s": 3.41
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-tdt-0.6b-v3-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet TDT 0.6B v3",
  "description": "Fast and accurate in 25 European languages.",
  "filename": "parakeet-tdt-0.6b-v3-Q8_0.gguf",
  "size": 739508576,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "bg",
   "hr",
   "cs",
   "da",
   "nl",
   "en",
   "et",
   "fi",
   "fr",
   "de",
   "el",
   "hu",
   "it",
   "lv",
   "lt",
   "mt",
   "pl",
   "pt",
   "ro",
   "sk",
   "sl",
   "es",
   "sv",
   "ru",
   "uk"
  ],
  "benchmark": {
   "accuracy": {
    "bg": {
     "grade": "B+",
     "errorPercent": 7.66
    },
    "hr": {
     "grade": "B+",
     "errorPercent": 7.33
    },
    "cs": {
     "grade": "B",
     "errorPercent": 8.66
    },
    "da": {
     "grade": "B-",
     "errorPercent": 11.27
    },
    "nl": {
     "grade": "B",
     "errorPercent": 9.5
    },
    "en": {
     "grade": "A",
     "errorPercent": 4.83
    },
    "et": {
     "grade": "B",
     "errorPercent": 8.32
    },
    "fi": {
     "grade": "B",
     "errorPercent": 9.01
    },
    "fr": {
     "grade": "B",
     "errorPercent": 9.4
    },
    "de": {
     "grade": "A-",
     "errorPercent": 5.2
    },
    "el": {
     "grade": "B-",
     "errorPercent": 10.91
    },
    "hu": {
     "grade": "B-",
     "errorPercent": 10.1
    },
    "it": {
     "grade": "B-",
     "errorPercent": 10.74
    },
    "lv": {
     "grade": "B-",
     "errorPercent": 10.23
    },
    "lt": {
     "grade": "B+",
     "errorPercent": 7.48
    },
    "mt": {
     "grade": "B+",
     "errorPercent": 7.53
    },
    "pl": {
     "grade": "A-",
     "errorPercent": 5.53
    },
    "pt": {
     "grade": "B",
     "errorPercent": 9.12
    },
    "ro": {
     "grade": "A-",
     "errorPercent": 5.25
    },
    "sk": {
     "grade": "A-",
     "errorPercent": 5.29
    },
    "sl": {
     "grade": "A-",
     "errorPercent": 6.24
    },
    "es": {
     "grade": "A-",
     "errorPercent": 5.93
    },
    "sv": {
     "grade": "B+",
     "errorPercent": 7.13
    },
    "ru": {
     "grade": "A-",
     "errorPercent": 5.5
    },
    "uk": {
     "grade": "A-",
     "errorPercent": 5.19
    }
   },
   "secondsPer30s": 1.2
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-tdt-0.6b-v2-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet TDT 0.6B v2",
  "description": "Earlier English-only Parakeet; fast and dependable.",
  "filename": "parakeet-tdt-0.6b-v2-Q8_0.gguf",
  "size": 739500384,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.1
    }
   },
   "secondsPer30s": 1.1
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/Qwen3-ASR-0.6B-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Qwen3 ASR 0.6B",
  "description": "Compact multilingual model, strongest in Chinese and English.",
  "filename": "Qwen3-ASR-0.6B-Q8_0.gguf",
  "size": 957213568,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "zh",
   "en",
   "yue",
   "ja",
   "ko",
   "de",
   "fr",
   "es",
   "pt",
   "it",
   "ru",
   "ar"
  ],
  "benchmark": {
   "accuracy": {
    "zh": {
     "grade": "A-",
     "errorPercent": 6.3
    },
    "en": {
     "grade": "A-",
     "errorPercent": 6.3
    },
    "yue": {
     "grade": "B+",
     "errorPercent": 7.73
    },
    "ja": {
     "grade": "B+",
     "errorPercent": 7.26
    },
    "ko": {
     "grade": "B",
     "errorPercent": 9.74
    },
    "de": {
     "grade": "B+",
     "errorPercent": 6.54
    },
    "fr": {
     "grade": "C+",
     "errorPercent": 14.56
    },
    "es": {
     "grade": "B-",
     "errorPercent": 12.1
    },
    "pt": {
     "grade": "B+",
     "errorPercent": 7.7
    },
    "it": {
     "grade": "B",
     "errorPercent": 8.68
    },
    "ru": {
     "grade": "B+",
     "errorPercent": 7.4
    },
    "ar": {
     "grade": "B",
     "errorPercent": 9.58
    }
   },
   "secondsPer30s": 1.65
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/Fun-ASR-MLT-Nano-2512-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Fun-ASR MLT Nano",
  "description": "Small multilingual model for Asian languages.",
  "filename": "Fun-ASR-MLT-Nano-2512-Q8_0.gguf",
  "size": 1012441216,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "zh",
   "en",
   "yue",
   "ja",
   "ko",
   "vi",
   "id",
   "th",
   "ms",
   "fil",
   "ar",
   "hi"
  ],
  "benchmark": {
   "accuracy": {
    "zh": {
     "grade": "B-",
     "errorPercent": 11.08
    },
    "en": {
     "grade": "B+",
     "errorPercent": 7.0
    },
    "yue": {
     "grade": "B",
     "errorPercent": 8.38
    },
    "ja": {
     "grade": "C",
     "errorPercent": 16.51
    },
    "ko": {
     "grade": "C-",
     "errorPercent": 18.12
    },
    "vi": {
     "grade": "B-",
     "errorPercent": 12.22
    },
    "id": {
     "grade": "B-",
     "errorPercent": 12.42
    },
    "th": {
     "grade": "B+",
     "errorPercent": 7.96
    },
    "ms": {
     "grade": "B",
     "errorPercent": 8.14
    },
    "fil": {
     "grade": "B-",
     "errorPercent": 10.84
    },
    "ar": {
     "grade": "B",
     "errorPercent": 9.97
    },
    "hi": {
     "grade": "C",
     "errorPercent": 16.28
    }
   },
   "secondsPer30s": 1.48
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/canary-1b-v2-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Canary 1B v2",
  "description": "25 European languages, with translation to and from English.",
  "filename": "canary-1b-v2-Q8_0.gguf",
  "size": 1063870336,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "bg",
   "hr",
   "cs",
   "da",
   "nl",
   "en",
   "et",
   "fi",
   "fr",
   "de",
   "el",
   "hu",
   "it",
   "lv",
   "lt",
   "mt",
   "pl",
   "pt",
   "ro",
   "sk",
   "sl",
   "es",
   "sv",
   "ru",
   "uk"
  ],
  "benchmark": {
   "accuracy": {
    "bg": {
     "grade": "A-",
     "errorPercent": 6.13
    },
    "hr": {
     "grade": "A-",
     "errorPercent": 5.16
    },
    "cs": {
     "grade": "B-",
     "errorPercent": 11.66
    },
    "da": {
     "grade": "B",
     "errorPercent": 8.7
    },
    "nl": {
     "grade": "A-",
     "errorPercent": 6.03
    },
    "en": {
     "grade": "A-",
     "errorPercent": 5.0
    },
    "et": {
     "grade": "B",
     "errorPercent": 8.8
    },
    "fi": {
     "grade": "A-",
     "errorPercent": 5.19
    },
    "fr": {
     "grade": "B",
     "errorPercent": 8.7
    },
    "de": {
     "grade": "B-",
     "errorPercent": 11.85
    },
    "el": {
     "grade": "B-",
     "errorPercent": 11.04
    },
    "hu": {
     "grade": "B",
     "errorPercent": 9.87
    },
    "it": {
     "grade": "B+",
     "errorPercent": 6.83
    },
    "lv": {
     "grade": "B+",
     "errorPercent": 7.57
    },
    "lt": {
     "grade": "A-",
     "errorPercent": 6.17
    },
    "mt": {
     "grade": "B-",
     "errorPercent": 10.4
    },
    "pl": {
     "grade": "B",
     "errorPercent": 8.73
    },
    "pt": {
     "grade": "B-",
     "errorPercent": 10.45
    },
    "ro": {
     "grade": "B+",
     "errorPercent": 7.31
    },
    "sk": {
     "grade": "B+",
     "errorPercent": 6.56
    },
    "sl": {
     "grade": "B-",
     "errorPercent": 10.68
    },
    "es": {
     "grade": "B-",
     "errorPercent": 11.89
    },
    "sv": {
     "grade": "B-",
     "errorPercent": 10.97
    },
    "ru": {
     "grade": "A",
     "errorPercent": 4.9
    },
    "uk": {
     "grade": "B-",
     "errorPercent": 10.64
    }
   },
   "secondsPer30s": 2.35
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/canary-qwen-2.5b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Canary Qwen 2.5B",
  "description": "Highly accurate English model built on a language model.",
  "descriptionWindows": "Highly accurate English model built on a language model. Needs a recent graphics card.",
  "filename": "canary-qwen-2.5b-Q8_0.gguf",
  "size": 2743196544,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 3.6
    }
   },
   "secondsPer30s": 4.12
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/cohere-transcribe-arabic-07-2026-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Cohere Transcribe Arabic",
  "description": "Cohere's model tuned for Arabic and its dialects.",
  "filename": "cohere-transcribe-arabic-07-2026-Q8_0.gguf",
  "size": 2143184000,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "ar",
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "ar": {
     "grade": "B",
     "errorPercent": 9.08
    },
    "en": {
     "grade": "A",
     "errorPercent": 4.4
    }
   },
   "secondsPer30s": 2.9
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/Fun-ASR-Nano-2512-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Fun-ASR Nano",
  "description": "Small model for Chinese, Cantonese, Japanese and English.",
  "filename": "Fun-ASR-Nano-2512-Q8_0.gguf",
  "size": 1012437120,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "zh",
   "en",
   "yue",
   "ja"
  ],
  "benchmark": {
   "accuracy": {
    "zh": {
     "grade": "C+",
     "errorPercent": 13.44
    },
    "en": {
     "grade": "B+",
     "errorPercent": 6.6
    },
    "yue": {
     "grade": "B",
     "errorPercent": 8.7
    },
    "ja": {
     "grade": "B-",
     "errorPercent": 11.38
    }
   },
   "secondsPer30s": 1.41
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/gigaam-v3-e2e-ctc-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "GigaAM v3 E2E CTC",
  "description": "Russian with punctuation, very fast.",
  "filename": "gigaam-v3-e2e-ctc-Q8_0.gguf",
  "size": 243861760,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "mit",
  "languages": [
   "ru"
  ],
  "benchmark": {
   "accuracy": {
    "ru": {
     "grade": "A-",
     "errorPercent": 6.2
    }
   },
   "secondsPer30s": 0.45
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/gigaam-v3-e2e-rnnt-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "GigaAM v3 E2E RNNT",
  "description": "The most accurate small Russian model, with punctuation.",
  "filename": "gigaam-v3-e2e-rnnt-Q8_0.gguf",
  "size": 252919040,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "mit",
  "languages": [
   "ru"
  ],
  "benchmark": {
   "accuracy": {
    "ru": {
     "grade": "A",
     "errorPercent": 3.2
    }
   },
   "secondsPer30s": 2
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/granite-speech-5.0-470m-turboctc-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Granite Speech 5.0 470M TurboCTC",
  "description": "Small and very fast; five European languages.",
  "filename": "granite-speech-5.0-470m-turboctc-Q8_0.gguf",
  "size": 512034816,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "fr",
   "de",
   "es",
   "pt"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B+",
     "errorPercent": 6.8
    },
    "fr": {
     "grade": "B",
     "errorPercent": 9.7
    },
    "de": {
     "grade": "B+",
     "errorPercent": 7.04
    },
    "es": {
     "grade": "B+",
     "errorPercent": 7.03
    },
    "pt": {
     "grade": "B",
     "errorPercent": 9.08
    }
   },
   "secondsPer30s": 0.58
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/granite-speech-4.1-2b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Granite Speech 4.1 2B",
  "description": "Accurate English and European languages; translates too.",
  "filename": "granite-speech-4.1-2b-Q8_0.gguf",
  "size": 2318471168,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "fr",
   "de",
   "es",
   "pt",
   "ja"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 4.2
    },
    "fr": {
     "grade": "A-",
     "errorPercent": 5.62
    },
    "de": {
     "grade": "B+",
     "errorPercent": 7.98
    },
    "es": {
     "grade": "B",
     "errorPercent": 9.42
    },
    "pt": {
     "grade": "B+",
     "errorPercent": 6.64
    },
    "ja": {
     "grade": "B",
     "errorPercent": 9.32
    }
   },
   "secondsPer30s": 3.62
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/medasr-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "MedASR",
  "description": "English model trained on medical dictation.",
  "filename": "medasr-Q8_0.gguf",
  "size": 420872192,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "other",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B",
     "errorPercent": 9.7
    }
   },
   "secondsPer30s": 0.95
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-tdt_ctc-110m-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet TDT-CTC 110M",
  "description": "Tiny English model for slow computers.",
  "filename": "parakeet-tdt_ctc-110m-Q8_0.gguf",
  "size": 121537024,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B+",
     "errorPercent": 7.4
    }
   },
   "secondsPer30s": 0.39
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/multitalker-parakeet-streaming-0.6b-v1-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Multitalker Parakeet Streaming 0.6B",
  "description": "English streaming model that keeps overlapping speakers apart.",
  "filename": "multitalker-parakeet-streaming-0.6b-v1-Q8_0.gguf",
  "size": 701235200,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B+",
     "errorPercent": 7.9
    }
   },
   "secondsPer30s": 1.37
  },
  "recommended": false,
  "supportsStreaming": true,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/Qwen3-ASR-1.7B-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Qwen3 ASR 1.7B",
  "description": "Larger Qwen3 model; more accurate, especially for Chinese.",
  "filename": "Qwen3-ASR-1.7B-Q8_0.gguf",
  "size": 2249063424,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "zh",
   "en",
   "yue",
   "ja",
   "ko",
   "de",
   "fr",
   "es",
   "pt",
   "it",
   "ru",
   "ar",
   "ky"
  ],
  "benchmark": {
   "accuracy": {
    "zh": {
     "grade": "B-",
     "errorPercent": 11.68
    },
    "en": {
     "grade": "A",
     "errorPercent": 4.9
    },
    "yue": {
     "grade": "B-",
     "errorPercent": 11.45
    },
    "ja": {
     "grade": "B+",
     "errorPercent": 7.4
    },
    "ko": {
     "grade": "A-",
     "errorPercent": 6.41
    },
    "de": {
     "grade": "A-",
     "errorPercent": 6.46
    },
    "fr": {
     "grade": "A-",
     "errorPercent": 6.25
    },
    "es": {
     "grade": "A-",
     "errorPercent": 6.3
    },
    "pt": {
     "grade": "B",
     "errorPercent": 9.18
    },
    "it": {
     "grade": "B-",
     "errorPercent": 11.08
    },
    "ru": {
     "grade": "A",
     "errorPercent": 4.6
    },
    "ar": {
     "grade": "B-",
     "errorPercent": 10.67
    },
    "ky": {
     "grade": "B",
     "errorPercent": 8.19
    }
   },
   "secondsPer30s": 3.05
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/SenseVoiceSmall-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "SenseVoice Small",
  "description": "Very fast model for Chinese, Cantonese, English, Japanese and Korean.",
  "filename": "SenseVoiceSmall-Q8_0.gguf",
  "size": 292458496,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "other",
  "languages": [
   "zh",
   "en",
   "yue",
   "ja",
   "ko"
  ],
  "benchmark": {
   "accuracy": {
    "zh": {
     "grade": "C",
     "errorPercent": 16.27
    },
    "en": {
     "grade": "B",
     "errorPercent": 8.8
    },
    "yue": {
     "grade": "C",
     "errorPercent": 17.95
    },
    "ja": {
     "grade": "B",
     "errorPercent": 9.77
    },
    "ko": {
     "grade": "C",
     "errorPercent": 16.36
    }
   },
   "secondsPer30s": 0.47
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/Voxtral-Mini-3B-2507-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Voxtral Mini 3B",
  "description": "Understands eight languages well and can translate; large.",
  "descriptionWindows": "Understands eight languages well and can translate; large. Runs best with a recent graphics card.",
  "filename": "Voxtral-Mini-3B-2507-Q8_0.gguf",
  "size": 3264028672,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "fr",
   "es",
   "de",
   "ru",
   "pt",
   "it",
   "nl"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 4.1
    },
    "fr": {
     "grade": "B",
     "errorPercent": 8.95
    },
    "es": {
     "grade": "B",
     "errorPercent": 8.27
    },
    "de": {
     "grade": "B",
     "errorPercent": 8.1
    },
    "ru": {
     "grade": "A",
     "errorPercent": 3.7
    },
    "pt": {
     "grade": "B+",
     "errorPercent": 6.65
    },
    "it": {
     "grade": "A-",
     "errorPercent": 5.05
    },
    "nl": {
     "grade": "B",
     "errorPercent": 8.31
    }
   },
   "secondsPer30s": 11.86
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/whisper-small-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Small",
  "description": "Small Whisper for 99 languages; quick but less accurate.",
  "filename": "whisper-small-Q8_0.gguf",
  "size": 264464640,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "zh",
   "de",
   "es",
   "ru",
   "ko",
   "fr",
   "ja",
   "pt",
   "tr",
   "pl",
   "ca",
   "nl",
   "ar",
   "sv",
   "it",
   "id",
   "hi",
   "fi",
   "vi",
   "he",
   "uk",
   "el",
   "ms",
   "cs",
   "ro",
   "da",
   "hu",
   "ta",
   "no",
   "th",
   "ur",
   "hr",
   "bg",
   "lt",
   "la",
   "mi",
   "ml",
   "cy",
   "sk",
   "te",
   "fa",
   "lv",
   "bn",
   "sr",
   "az",
   "sl",
   "kn",
   "et",
   "mk",
   "br",
   "eu",
   "is",
   "hy",
   "ne",
   "mn",
   "bs",
   "kk",
   "sq",
   "sw",
   "gl",
   "mr",
   "pa",
   "si",
   "km",
   "sn",
   "yo",
   "so",
   "af",
   "oc",
   "ka",
   "be",
   "tg",
   "sd",
   "gu",
   "am",
   "yi",
   "lo",
   "uz",
   "fo",
   "ht",
   "ps",
   "tk",
   "nn",
   "mt",
   "sa",
   "lb",
   "my",
   "bo",
   "tl",
   "mg",
   "as",
   "tt",
   "haw",
   "ln",
   "ha",
   "ba",
   "jv",
   "su"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B",
     "errorPercent": 9.6
    },
    "zh": {
     "grade": "C-",
     "errorPercent": 19.18
    },
    "de": {
     "grade": "D",
     "errorPercent": 32.66
    },
    "es": {
     "grade": "F",
     "errorPercent": 37.58
    },
    "ru": {
     "grade": "B",
     "errorPercent": 9.9
    },
    "ko": {
     "grade": "C-",
     "errorPercent": 21.0
    },
    "fr": {
     "grade": "C-",
     "errorPercent": 21.16
    },
    "ja": {
     "grade": "F",
     "errorPercent": 36.87
    },
    "pt": {
     "grade": "D",
     "errorPercent": 30.47
    },
    "tr": {
     "grade": "C+",
     "errorPercent": 14.5
    },
    "pl": {
     "grade": "C+",
     "errorPercent": 13.26
    },
    "ca": {
     "grade": "C+",
     "errorPercent": 13.95
    },
    "nl": {
     "grade": "F",
     "errorPercent": 35.66
    },
    "ar": {
     "grade": "D",
     "errorPercent": 32.83
    },
    "sv": {
     "grade": "C+",
     "errorPercent": 13.81
    },
    "it": {
     "grade": "D",
     "errorPercent": 33.4
    },
    "id": {
     "grade": "F",
     "errorPercent": 37.83
    },
    "hi": {
     "grade": "D",
     "errorPercent": 28.53
    },
    "fi": {
     "grade": "C-",
     "errorPercent": 19.69
    },
    "vi": {
     "grade": "D",
     "errorPercent": 25.4
    },
    "he": {
     "grade": "C+",
     "errorPercent": 13.37
    },
    "uk": {
     "grade": "B-",
     "errorPercent": 10.01
    },
    "el": {
     "grade": "F",
     "errorPercent": 37.56
    },
    "ms": {
     "grade": "D",
     "errorPercent": 28.31
    },
    "cs": {
     "grade": "D",
     "errorPercent": 24.77
    },
    "ro": {
     "grade": "F",
     "errorPercent": 36.49
    },
    "da": {
     "grade": "D",
     "errorPercent": 22.09
    },
    "hu": {
     "grade": "D",
     "errorPercent": 34.71
    },
    "ta": {
     "grade": "D",
     "errorPercent": 33.39
    },
    "no": {
     "grade": "C",
     "errorPercent": 15.68
    },
    "th": {
     "grade": "C",
     "errorPercent": 16.85
    },
    "ur": {
     "grade": "C-",
     "errorPercent": 18.04
    },
    "hr": {
     "grade": "C",
     "errorPercent": 16.53
    },
    "bg": {
     "grade": "D",
     "errorPercent": 26.49
    },
    "lt": {
     "grade": "C",
     "errorPercent": 17.07
    },
    "la": {
     "grade": "C-",
     "errorPercent": 21.67
    },
    "mi": {
     "grade": "C+",
     "errorPercent": 13.37
    },
    "ml": {
     "grade": "F",
     "errorPercent": 35.81
    },
    "cy": {
     "grade": "C-",
     "errorPercent": 19.79
    },
    "sk": {
     "grade": "D",
     "errorPercent": 22.8
    },
    "te": {
     "grade": "D",
     "errorPercent": 26.4
    },
    "fa": {
     "grade": "F",
     "errorPercent": 35.64
    },
    "lv": {
     "grade": "C-",
     "errorPercent": 21.71
    },
    "bn": {
     "grade": "F",
     "errorPercent": 36.03
    },
    "sr": {
     "grade": "D",
     "errorPercent": 24.05
    },
    "az": {
     "grade": "D",
     "errorPercent": 24.92
    },
    "sl": {
     "grade": "D",
     "errorPercent": 24.68
    },
    "kn": {
     "grade": "B-",
     "errorPercent": 10.14
    },
    "et": {
     "grade": "D",
     "errorPercent": 22.28
    },
    "mk": {
     "grade": "C+",
     "errorPercent": 14.87
    },
    "br": {
     "grade": "B",
     "errorPercent": 9.71
    },
    "eu": {
     "grade": "D",
     "errorPercent": 32.62
    },
    "is": {
     "grade": "C+",
     "errorPercent": 14.56
    },
    "hy": {
     "grade": "D",
     "errorPercent": 23.24
    },
    "ne": {
     "grade": "D",
     "errorPercent": 30.49
    },
    "mn": {
     "grade": "D",
     "errorPercent": 25.63
    },
    "bs": {
     "grade": "C-",
     "errorPercent": 18.99
    },
    "kk": {
     "grade": "D",
     "errorPercent": 24.53
    },
    "sq": {
     "grade": "D",
     "errorPercent": 25.6
    },
    "sw": {
     "grade": "D",
     "errorPercent": 32.19
    },
    "gl": {
     "grade": "C+",
     "errorPercent": 12.66
    },
    "mr": {
     "grade": "D",
     "errorPercent": 25.74
    },
    "pa": {
     "grade": "C",
     "errorPercent": 16.76
    },
    "si": {
     "grade": "C",
     "errorPercent": 17.58
    },
    "km": {
     "grade": "D",
     "errorPercent": 31.84
    },
    "sn": {
     "grade": "D",
     "errorPercent": 24.22
    },
    "yo": {
     "grade": "D",
     "errorPercent": 25.78
    },
    "so": {
     "grade": "D",
     "errorPercent": 31.49
    },
    "af": {
     "grade": "F",
     "errorPercent": 35.88
    },
    "oc": {
     "grade": "D",
     "errorPercent": 22.37
    },
    "ka": {
     "grade": "D",
     "errorPercent": 27.24
    },
    "be": {
     "grade": "D",
     "errorPercent": 24.16
    },
    "tg": {
     "grade": "D",
     "errorPercent": 24.35
    },
    "sd": {
     "grade": "D",
     "errorPercent": 29.55
    },
    "gu": {
     "grade": "D",
     "errorPercent": 22.63
    },
    "am": {
     "grade": "D",
     "errorPercent": 24.96
    },
    "yi": {
     "grade": "D",
     "errorPercent": 23.37
    },
    "lo": {
     "grade": "F",
     "errorPercent": 36.72
    },
    "uz": {
     "grade": "D",
     "errorPercent": 29.74
    },
    "nn": {
     "grade": "D",
     "errorPercent": 34.84
    },
    "mt": {
     "grade": "F",
     "errorPercent": 36.73
    },
    "tl": {
     "grade": "C",
     "errorPercent": 17.08
    }
   },
   "secondsPer30s": 2.72
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/whisper-large-v3-turbo-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Large v3 Turbo",
  "description": "Near the accuracy of Large v3 at several times its speed.",
  "filename": "whisper-large-v3-turbo-Q8_0.gguf",
  "size": 874188032,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "zh",
   "de",
   "es",
   "ru",
   "ko",
   "fr",
   "ja",
   "pt",
   "tr",
   "pl",
   "ca",
   "nl",
   "ar",
   "sv",
   "it",
   "id",
   "hi",
   "fi",
   "vi",
   "he",
   "uk",
   "el",
   "ms",
   "cs",
   "ro",
   "da",
   "hu",
   "ta",
   "no",
   "th",
   "ur",
   "hr",
   "bg",
   "lt",
   "la",
   "mi",
   "ml",
   "cy",
   "sk",
   "te",
   "fa",
   "lv",
   "bn",
   "sr",
   "az",
   "sl",
   "kn",
   "et",
   "mk",
   "br",
   "eu",
   "is",
   "hy",
   "ne",
   "mn",
   "bs",
   "kk",
   "sq",
   "sw",
   "gl",
   "mr",
   "pa",
   "si",
   "km",
   "sn",
   "yo",
   "so",
   "af",
   "oc",
   "ka",
   "be",
   "tg",
   "sd",
   "gu",
   "am",
   "yi",
   "lo",
   "uz",
   "fo",
   "ht",
   "ps",
   "tk",
   "nn",
   "mt",
   "sa",
   "lb",
   "my",
   "bo",
   "tl",
   "mg",
   "as",
   "tt",
   "haw",
   "ln",
   "ha",
   "ba",
   "jv",
   "su",
   "yue"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.1
    },
    "zh": {
     "grade": "B-",
     "errorPercent": 12.23
    },
    "de": {
     "grade": "C",
     "errorPercent": 17.13
    },
    "es": {
     "grade": "C",
     "errorPercent": 15.81
    },
    "ru": {
     "grade": "A",
     "errorPercent": 4.4
    },
    "ko": {
     "grade": "B+",
     "errorPercent": 6.85
    },
    "fr": {
     "grade": "B+",
     "errorPercent": 6.65
    },
    "ja": {
     "grade": "B-",
     "errorPercent": 10.74
    },
    "pt": {
     "grade": "A-",
     "errorPercent": 6.02
    },
    "tr": {
     "grade": "B",
     "errorPercent": 8.17
    },
    "pl": {
     "grade": "A-",
     "errorPercent": 6.03
    },
    "ca": {
     "grade": "C+",
     "errorPercent": 13.64
    },
    "nl": {
     "grade": "C",
     "errorPercent": 15.1
    },
    "ar": {
     "grade": "C",
     "errorPercent": 16.54
    },
    "sv": {
     "grade": "B+",
     "errorPercent": 7.07
    },
    "it": {
     "grade": "C+",
     "errorPercent": 14.23
    },
    "id": {
     "grade": "C+",
     "errorPercent": 13.52
    },
    "hi": {
     "grade": "B+",
     "errorPercent": 6.92
    },
    "fi": {
     "grade": "C",
     "errorPercent": 16.36
    },
    "vi": {
     "grade": "C",
     "errorPercent": 17.44
    },
    "he": {
     "grade": "B+",
     "errorPercent": 7.9
    },
    "uk": {
     "grade": "C",
     "errorPercent": 17.24
    },
    "el": {
     "grade": "B-",
     "errorPercent": 10.18
    },
    "ms": {
     "grade": "B-",
     "errorPercent": 11.31
    },
    "cs": {
     "grade": "C",
     "errorPercent": 17.72
    },
    "ro": {
     "grade": "C",
     "errorPercent": 15.71
    },
    "da": {
     "grade": "B+",
     "errorPercent": 7.16
    },
    "hu": {
     "grade": "B-",
     "errorPercent": 10.6
    },
    "ta": {
     "grade": "B-",
     "errorPercent": 11.67
    },
    "no": {
     "grade": "B",
     "errorPercent": 9.42
    },
    "th": {
     "grade": "B+",
     "errorPercent": 7.6
    },
    "ur": {
     "grade": "B",
     "errorPercent": 9.16
    },
    "hr": {
     "grade": "C+",
     "errorPercent": 14.31
    },
    "bg": {
     "grade": "A-",
     "errorPercent": 5.35
    },
    "lt": {
     "grade": "B-",
     "errorPercent": 12.16
    },
    "la": {
     "grade": "B-",
     "errorPercent": 10.72
    },
    "mi": {
     "grade": "A-",
     "errorPercent": 5.33
    },
    "ml": {
     "grade": "B",
     "errorPercent": 9.33
    },
    "cy": {
     "grade": "C+",
     "errorPercent": 13.06
    },
    "sk": {
     "grade": "B-",
     "errorPercent": 11.63
    },
    "te": {
     "grade": "A-",
     "errorPercent": 5.92
    },
    "fa": {
     "grade": "C",
     "errorPercent": 17.66
    },
    "lv": {
     "grade": "C",
     "errorPercent": 15.15
    },
    "bn": {
     "grade": "C",
     "errorPercent": 17.49
    },
    "sr": {
     "grade": "A-",
     "errorPercent": 6.44
    },
    "az": {
     "grade": "B",
     "errorPercent": 8.49
    },
    "sl": {
     "grade": "A-",
     "errorPercent": 5.6
    },
    "kn": {
     "grade": "C",
     "errorPercent": 15.03
    },
    "et": {
     "grade": "B",
     "errorPercent": 8.55
    },
    "mk": {
     "grade": "B+",
     "errorPercent": 6.75
    },
    "br": {
     "grade": "B-",
     "errorPercent": 10.48
    },
    "eu": {
     "grade": "C",
     "errorPercent": 16.72
    },
    "is": {
     "grade": "C",
     "errorPercent": 15.54
    },
    "hy": {
     "grade": "B",
     "errorPercent": 8.4
    },
    "ne": {
     "grade": "B+",
     "errorPercent": 7.0
    },
    "mn": {
     "grade": "C",
     "errorPercent": 16.82
    },
    "bs": {
     "grade": "B-",
     "errorPercent": 12.38
    },
    "kk": {
     "grade": "C+",
     "errorPercent": 14.03
    },
    "sq": {
     "grade": "A-",
     "errorPercent": 6.24
    },
    "sw": {
     "grade": "A-",
     "errorPercent": 5.83
    },
    "gl": {
     "grade": "C+",
     "errorPercent": 13.87
    },
    "mr": {
     "grade": "B-",
     "errorPercent": 10.52
    },
    "pa": {
     "grade": "A-",
     "errorPercent": 6.02
    },
    "si": {
     "grade": "C",
     "errorPercent": 17.06
    },
    "km": {
     "grade": "C+",
     "errorPercent": 13.19
    },
    "sn": {
     "grade": "C",
     "errorPercent": 15.32
    },
    "yo": {
     "grade": "A-",
     "errorPercent": 6.17
    },
    "so": {
     "grade": "C",
     "errorPercent": 16.02
    },
    "af": {
     "grade": "A-",
     "errorPercent": 5.95
    },
    "oc": {
     "grade": "C",
     "errorPercent": 16.1
    },
    "ka": {
     "grade": "B-",
     "errorPercent": 10.89
    },
    "be": {
     "grade": "B",
     "errorPercent": 9.42
    },
    "tg": {
     "grade": "B-",
     "errorPercent": 12.15
    },
    "sd": {
     "grade": "C",
     "errorPercent": 16.92
    },
    "gu": {
     "grade": "B",
     "errorPercent": 8.52
    },
    "am": {
     "grade": "B+",
     "errorPercent": 6.75
    },
    "yi": {
     "grade": "B-",
     "errorPercent": 11.82
    },
    "lo": {
     "grade": "B",
     "errorPercent": 8.14
    },
    "uz": {
     "grade": "B+",
     "errorPercent": 6.5
    },
    "nn": {
     "grade": "B+",
     "errorPercent": 7.16
    },
    "mt": {
     "grade": "A-",
     "errorPercent": 5.74
    },
    "tl": {
     "grade": "B+",
     "errorPercent": 7.67
    },
    "yue": {
     "grade": "B",
     "errorPercent": 9.08
    }
   },
   "secondsPer30s": 4.02
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/Breeze-ASR-25-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Breeze ASR 25",
  "description": "Tuned for Taiwanese Mandarin mixed with English.",
  "filename": "Breeze-ASR-25-Q8_0.gguf",
  "size": 1656829952,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "zh",
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "zh": {
     "grade": "B+",
     "errorPercent": 7.65
    },
    "en": {
     "grade": "A-",
     "errorPercent": 5.6
    }
   },
   "secondsPer30s": 9.54
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/whisper-large-v3-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Large v3",
  "description": "The most accurate Whisper; 100 languages, slow without a graphics card.",
  "filename": "whisper-large-v3-Q8_0.gguf",
  "size": 1657878528,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "zh",
   "de",
   "es",
   "ru",
   "ko",
   "fr",
   "ja",
   "pt",
   "tr",
   "pl",
   "ca",
   "nl",
   "ar",
   "sv",
   "it",
   "id",
   "hi",
   "fi",
   "vi",
   "he",
   "uk",
   "el",
   "ms",
   "cs",
   "ro",
   "da",
   "hu",
   "ta",
   "no",
   "th",
   "ur",
   "hr",
   "bg",
   "lt",
   "la",
   "mi",
   "ml",
   "cy",
   "sk",
   "te",
   "fa",
   "lv",
   "bn",
   "sr",
   "az",
   "sl",
   "kn",
   "et",
   "mk",
   "br",
   "eu",
   "is",
   "hy",
   "ne",
   "mn",
   "bs",
   "kk",
   "sq",
   "sw",
   "gl",
   "mr",
   "pa",
   "si",
   "km",
   "sn",
   "yo",
   "so",
   "af",
   "oc",
   "ka",
   "be",
   "tg",
   "sd",
   "gu",
   "am",
   "yi",
   "lo",
   "uz",
   "fo",
   "ht",
   "ps",
   "tk",
   "nn",
   "mt",
   "sa",
   "lb",
   "my",
   "bo",
   "tl",
   "mg",
   "as",
   "tt",
   "haw",
   "ln",
   "ha",
   "ba",
   "jv",
   "su",
   "yue"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 4.9
    },
    "zh": {
     "grade": "B-",
     "errorPercent": 12.46
    },
    "de": {
     "grade": "B+",
     "errorPercent": 7.42
    },
    "es": {
     "grade": "B",
     "errorPercent": 9.68
    },
    "ru": {
     "grade": "A",
     "errorPercent": 3.1
    },
    "ko": {
     "grade": "A-",
     "errorPercent": 6.21
    },
    "fr": {
     "grade": "B",
     "errorPercent": 8.03
    },
    "ja": {
     "grade": "A",
     "errorPercent": 4.5
    },
    "pt": {
     "grade": "B+",
     "errorPercent": 6.99
    },
    "tr": {
     "grade": "A",
     "errorPercent": 4.46
    },
    "pl": {
     "grade": "B-",
     "errorPercent": 12.18
    },
    "ca": {
     "grade": "B-",
     "errorPercent": 10.22
    },
    "nl": {
     "grade": "A-",
     "errorPercent": 6.34
    },
    "ar": {
     "grade": "B",
     "errorPercent": 9.4
    },
    "sv": {
     "grade": "C+",
     "errorPercent": 14.35
    },
    "it": {
     "grade": "A-",
     "errorPercent": 5.44
    },
    "id": {
     "grade": "C+",
     "errorPercent": 13.1
    },
    "hi": {
     "grade": "B",
     "errorPercent": 8.95
    },
    "fi": {
     "grade": "B",
     "errorPercent": 9.62
    },
    "vi": {
     "grade": "C+",
     "errorPercent": 13.27
    },
    "he": {
     "grade": "B",
     "errorPercent": 8.53
    },
    "uk": {
     "grade": "B",
     "errorPercent": 9.75
    },
    "el": {
     "grade": "B-",
     "errorPercent": 11.69
    },
    "ms": {
     "grade": "C+",
     "errorPercent": 14.86
    },
    "cs": {
     "grade": "B+",
     "errorPercent": 7.98
    },
    "ro": {
     "grade": "C+",
     "errorPercent": 13.25
    },
    "da": {
     "grade": "B-",
     "errorPercent": 11.9
    },
    "hu": {
     "grade": "B-",
     "errorPercent": 11.14
    },
    "ta": {
     "grade": "B",
     "errorPercent": 8.65
    },
    "no": {
     "grade": "B",
     "errorPercent": 8.04
    },
    "th": {
     "grade": "A",
     "errorPercent": 4.88
    },
    "ur": {
     "grade": "A-",
     "errorPercent": 5.7
    },
    "hr": {
     "grade": "A-",
     "errorPercent": 5.06
    },
    "bg": {
     "grade": "B-",
     "errorPercent": 12.26
    },
    "lt": {
     "grade": "B+",
     "errorPercent": 7.05
    },
    "la": {
     "grade": "A-",
     "errorPercent": 6.05
    },
    "mi": {
     "grade": "A-",
     "errorPercent": 5.21
    },
    "ml": {
     "grade": "C+",
     "errorPercent": 13.34
    },
    "cy": {
     "grade": "C+",
     "errorPercent": 13.66
    },
    "sk": {
     "grade": "B-",
     "errorPercent": 11.51
    },
    "te": {
     "grade": "B+",
     "errorPercent": 7.33
    },
    "fa": {
     "grade": "B+",
     "errorPercent": 6.9
    },
    "lv": {
     "grade": "B+",
     "errorPercent": 7.45
    },
    "bn": {
     "grade": "B",
     "errorPercent": 9.24
    },
    "sr": {
     "grade": "A-",
     "errorPercent": 5.99
    },
    "az": {
     "grade": "B",
     "errorPercent": 9.09
    },
    "sl": {
     "grade": "B+",
     "errorPercent": 7.13
    },
    "kn": {
     "grade": "C+",
     "errorPercent": 14.64
    },
    "et": {
     "grade": "C+",
     "errorPercent": 14.76
    },
    "mk": {
     "grade": "B-",
     "errorPercent": 10.18
    },
    "br": {
     "grade": "B+",
     "errorPercent": 6.93
    },
    "eu": {
     "grade": "C+",
     "errorPercent": 14.68
    },
    "is": {
     "grade": "B+",
     "errorPercent": 7.63
    },
    "hy": {
     "grade": "B",
     "errorPercent": 8.13
    },
    "ne": {
     "grade": "A",
     "errorPercent": 4.31
    },
    "mn": {
     "grade": "B",
     "errorPercent": 8.4
    },
    "bs": {
     "grade": "B",
     "errorPercent": 9.4
    },
    "kk": {
     "grade": "B",
     "errorPercent": 9.7
    },
    "sq": {
     "grade": "A-",
     "errorPercent": 6.46
    },
    "sw": {
     "grade": "B",
     "errorPercent": 9.73
    },
    "gl": {
     "grade": "A",
     "errorPercent": 4.35
    },
    "mr": {
     "grade": "B+",
     "errorPercent": 7.14
    },
    "pa": {
     "grade": "A-",
     "errorPercent": 5.26
    },
    "si": {
     "grade": "B",
     "errorPercent": 8.59
    },
    "km": {
     "grade": "A",
     "errorPercent": 4.75
    },
    "sn": {
     "grade": "A",
     "errorPercent": 4.54
    },
    "yo": {
     "grade": "B+",
     "errorPercent": 7.57
    },
    "so": {
     "grade": "B+",
     "errorPercent": 6.8
    },
    "af": {
     "grade": "B-",
     "errorPercent": 10.6
    },
    "oc": {
     "grade": "B",
     "errorPercent": 9.99
    },
    "ka": {
     "grade": "B-",
     "errorPercent": 12.37
    },
    "be": {
     "grade": "B-",
     "errorPercent": 11.37
    },
    "tg": {
     "grade": "B-",
     "errorPercent": 12.0
    },
    "sd": {
     "grade": "C+",
     "errorPercent": 13.75
    },
    "gu": {
     "grade": "B",
     "errorPercent": 8.49
    },
    "am": {
     "grade": "B+",
     "errorPercent": 7.81
    },
    "yi": {
     "grade": "C+",
     "errorPercent": 14.89
    },
    "lo": {
     "grade": "A-",
     "errorPercent": 5.91
    },
    "uz": {
     "grade": "B-",
     "errorPercent": 12.08
    },
    "nn": {
     "grade": "B-",
     "errorPercent": 11.21
    },
    "mt": {
     "grade": "A",
     "errorPercent": 4.77
    },
    "tl": {
     "grade": "C+",
     "errorPercent": 13.28
    },
    "yue": {
     "grade": "C+",
     "errorPercent": 13.89
    }
   },
   "secondsPer30s": 9.81
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/canary-1b-flash-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Canary 1B Flash",
  "description": "Canary 1B Flash speech-to-text.",
  "filename": "canary-1b-flash-Q8_0.gguf",
  "size": 1019842560,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en",
   "de",
   "es",
   "fr"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.2
    },
    "de": {
     "grade": "B",
     "errorPercent": 9.11
    },
    "es": {
     "grade": "B",
     "errorPercent": 9.78
    },
    "fr": {
     "grade": "B-",
     "errorPercent": 10.27
    }
   },
   "secondsPer30s": 1.02
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/gigaam-v3-ctc-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "GigaAM v3 CTC",
  "description": "GigaAM v3 CTC speech-to-text.",
  "filename": "gigaam-v3-ctc-Q8_0.gguf",
  "size": 243859712,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "mit",
  "languages": [
   "ru"
  ],
  "benchmark": {
   "accuracy": {
    "ru": {
     "grade": "B+",
     "errorPercent": 8.42
    }
   },
   "secondsPer30s": 0.41
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/gigaam-v3-rnnt-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "GigaAM v3 RNNT",
  "description": "GigaAM v3 RNNT speech-to-text.",
  "filename": "gigaam-v3-rnnt-Q8_0.gguf",
  "size": 252916992,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "mit",
  "languages": [
   "ru"
  ],
  "benchmark": {
   "accuracy": {
    "ru": {
     "grade": "B+",
     "errorPercent": 7.9
    }
   },
   "secondsPer30s": 0.9
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/granite-4.0-1b-speech-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Granite 4.0 1B Speech",
  "description": "Granite 4.0 1B Speech speech-to-text.",
  "filename": "granite-4.0-1b-speech-Q8_0.gguf",
  "size": 1188085760,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "fr",
   "de",
   "es",
   "ja"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.9
    },
    "fr": {
     "grade": "B+",
     "errorPercent": 6.97
    },
    "de": {
     "grade": "B",
     "errorPercent": 9.92
    },
    "es": {
     "grade": "B",
     "errorPercent": 9.77
    },
    "ja": {
     "grade": "B-",
     "errorPercent": 12.3
    }
   },
   "secondsPer30s": 1.73
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/granite-speech-4.1-2b-nar-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Granite Speech 4.1 2B NAR",
  "description": "Granite Speech 4.1 2B NAR speech-to-text.",
  "filename": "granite-speech-4.1-2b-nar-Q8_0.gguf",
  "size": 2318454784,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "fr",
   "de",
   "es",
   "pt"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.4
    },
    "fr": {
     "grade": "B-",
     "errorPercent": 11.05
    },
    "de": {
     "grade": "B-",
     "errorPercent": 11.2
    },
    "es": {
     "grade": "B",
     "errorPercent": 9.5
    },
    "pt": {
     "grade": "B-",
     "errorPercent": 11.67
    }
   },
   "secondsPer30s": 1.12
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/granite-speech-4.1-2b-plus-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Granite Speech 4.1 2B Plus",
  "description": "Granite Speech 4.1 2B Plus speech-to-text.",
  "filename": "granite-speech-4.1-2b-plus-Q8_0.gguf",
  "size": 2361843712,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "fr",
   "de",
   "es",
   "pt",
   "ja"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 4.0
    },
    "fr": {
     "grade": "B+",
     "errorPercent": 7.55
    },
    "de": {
     "grade": "B+",
     "errorPercent": 7.61
    },
    "es": {
     "grade": "A-",
     "errorPercent": 5.2
    },
    "pt": {
     "grade": "A",
     "errorPercent": 4.16
    },
    "ja": {
     "grade": "A",
     "errorPercent": 4.69
    }
   },
   "secondsPer30s": 3.88
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/moonshine-base-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Moonshine Base",
  "description": "Moonshine Base speech-to-text.",
  "filename": "moonshine-base-Q8_0.gguf",
  "size": 65093632,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "mit",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B-",
     "errorPercent": 10.1
    }
   },
   "secondsPer30s": 0.52
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/moonshine-streaming-medium-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Moonshine Streaming Medium",
  "description": "Moonshine Streaming Medium speech-to-text.",
  "filename": "moonshine-streaming-medium-Q8_0.gguf",
  "size": 263192576,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "mit",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B+",
     "errorPercent": 7.2
    }
   },
   "secondsPer30s": 0.74
  },
  "recommended": false,
  "supportsStreaming": true,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/moonshine-streaming-small-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Moonshine Streaming Small",
  "description": "Moonshine Streaming Small speech-to-text.",
  "filename": "moonshine-streaming-small-Q8_0.gguf",
  "size": 128434176,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "mit",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B",
     "errorPercent": 8.6
    }
   },
   "secondsPer30s": 0.55
  },
  "recommended": false,
  "supportsStreaming": true,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/moonshine-streaming-tiny-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Moonshine Streaming Tiny",
  "description": "Moonshine Streaming Tiny speech-to-text.",
  "filename": "moonshine-streaming-tiny-Q8_0.gguf",
  "size": 42598400,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "mit",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B-",
     "errorPercent": 12.4
    }
   },
   "secondsPer30s": 0.43
  },
  "recommended": false,
  "supportsStreaming": true,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/moonshine-tiny-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Moonshine Tiny",
  "description": "Moonshine Tiny speech-to-text.",
  "filename": "moonshine-tiny-Q8_0.gguf",
  "size": 35466912,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "mit",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "C+",
     "errorPercent": 12.9
    }
   },
   "secondsPer30s": 0.42
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/moss-transcribe-diarize-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "MOSS Transcribe Diarize",
  "description": "MOSS Transcribe Diarize speech-to-text.",
  "filename": "MOSS-Transcribe-Diarize-Q8_0.gguf",
  "size": 1876951040,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "zh",
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "zh": {
     "grade": "B-",
     "errorPercent": 11.03
    },
    "en": {
     "grade": "B+",
     "errorPercent": 7.7
    }
   },
   "secondsPer30s": 5.36
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/nemotron-speech-streaming-en-0.6b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Nemotron Speech Streaming English 0.6B",
  "description": "Nemotron Speech Streaming English 0.6B speech-to-text.",
  "filename": "nemotron-speech-streaming-en-0.6b-Q8_0.gguf",
  "size": 652863072,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "other",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.3
    }
   },
   "secondsPer30s": 1.08
  },
  "recommended": false,
  "supportsStreaming": true,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/orukeet-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Orukeet",
  "description": "Orukeet speech-to-text.",
  "filename": "orukeet-Q8_0.gguf",
  "size": 739512672,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en",
   "ga"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B+",
     "errorPercent": 6.9
    },
    "ga": {
     "grade": "B+",
     "errorPercent": 7.99
    }
   },
   "secondsPer30s": 1.22
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-ctc-0.6b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet CTC 0.6B",
  "description": "Parakeet CTC 0.6B speech-to-text.",
  "filename": "parakeet-ctc-0.6b-Q8_0.gguf",
  "size": 628940800,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 6.4
    }
   },
   "secondsPer30s": 0.71
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-ctc-1.1b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet CTC 1.1B",
  "description": "Parakeet CTC 1.1B speech-to-text.",
  "filename": "parakeet-ctc-1.1b-Q8_0.gguf",
  "size": 1137311744,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.9
    }
   },
   "secondsPer30s": 1.15
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-primeline-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet Primeline",
  "description": "Parakeet Primeline speech-to-text.",
  "filename": "parakeet-primeline-Q8_0.gguf",
  "size": 739516768,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "de"
  ],
  "benchmark": {
   "accuracy": {
    "de": {
     "grade": "C",
     "errorPercent": 17.3
    }
   },
   "secondsPer30s": 1.21
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-rnnt-0.6b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet RNNT 0.6B",
  "description": "Parakeet RNNT 0.6B speech-to-text.",
  "filename": "parakeet-rnnt-0.6b-Q8_0.gguf",
  "size": 633339904,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 6.0
    }
   },
   "secondsPer30s": 1.31
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-rnnt-1.1b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet RNNT 1.1B",
  "description": "Parakeet RNNT 1.1B speech-to-text.",
  "filename": "parakeet-rnnt-1.1b-Q8_0.gguf",
  "size": 1141710848,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.5
    }
   },
   "secondsPer30s": 1.94
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-tdt_ctc-1.1b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet TDT-CTC 1.1B",
  "description": "Parakeet TDT-CTC 1.1B speech-to-text.",
  "filename": "parakeet-tdt_ctc-1.1b-Q8_0.gguf",
  "size": 1139802112,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.2
    }
   },
   "secondsPer30s": 1.26
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/parakeet-tdt-1.1b-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Parakeet TDT 1.1B",
  "description": "Parakeet TDT 1.1B speech-to-text.",
  "filename": "parakeet-tdt-1.1b-Q8_0.gguf",
  "size": 1139539968,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "cc-by-4.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.0
    }
   },
   "secondsPer30s": 1.33
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/Voxtral-Small-24B-2507-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Voxtral Small 24B",
  "description": "Voxtral Small 24B speech-to-text.",
  "descriptionWindows": "Voxtral Small 24B speech-to-text. Needs a graphics card with at least 24 GB of memory.",
  "filename": "Voxtral-Small-24B-2507-Q8_0.gguf",
  "size": 25810383328,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "fr",
   "es",
   "de",
   "ru",
   "pt",
   "it",
   "nl"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 3.0
    },
    "fr": {
     "grade": "A-",
     "errorPercent": 5.01
    },
    "es": {
     "grade": "A-",
     "errorPercent": 5.26
    },
    "de": {
     "grade": "A-",
     "errorPercent": 5.25
    },
    "ru": {
     "grade": "A+",
     "errorPercent": 2.4
    },
    "pt": {
     "grade": "A-",
     "errorPercent": 5.45
    },
    "it": {
     "grade": "A",
     "errorPercent": 4.76
    },
    "nl": {
     "grade": "A",
     "errorPercent": 3.01
    }
   },
   "secondsPer30s": null
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/whisper-base-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Base",
  "description": "Whisper Base speech-to-text.",
  "filename": "whisper-base-Q8_0.gguf",
  "size": 78201856,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "zh",
   "de",
   "es",
   "ru",
   "ko",
   "fr",
   "ja",
   "pt",
   "tr",
   "pl",
   "ca",
   "nl",
   "ar",
   "sv",
   "it",
   "id",
   "hi",
   "fi",
   "vi",
   "he",
   "uk",
   "el",
   "ms",
   "cs",
   "ro",
   "da",
   "hu",
   "ta",
   "no",
   "th",
   "ur",
   "hr",
   "bg",
   "lt",
   "la",
   "mi",
   "ml",
   "cy",
   "sk",
   "te",
   "fa",
   "lv",
   "bn",
   "sr",
   "az",
   "sl",
   "kn",
   "et",
   "mk",
   "br",
   "eu",
   "is",
   "hy",
   "ne",
   "mn",
   "bs",
   "kk",
   "sq",
   "sw",
   "gl",
   "mr",
   "pa",
   "si",
   "km",
   "sn",
   "yo",
   "so",
   "af",
   "oc",
   "ka",
   "be",
   "tg",
   "sd",
   "gu",
   "am",
   "yi",
   "lo",
   "uz",
   "fo",
   "ht",
   "ps",
   "tk",
   "nn",
   "mt",
   "sa",
   "lb",
   "my",
   "bo",
   "tl",
   "mg",
   "as",
   "tt",
   "haw",
   "ln",
   "ha",
   "ba",
   "jv",
   "su"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "C+",
     "errorPercent": 14.2
    },
    "zh": {
     "grade": "F",
     "errorPercent": 65.17
    },
    "de": {
     "grade": "F",
     "errorPercent": 62.01
    },
    "es": {
     "grade": "F",
     "errorPercent": 46.34
    },
    "ru": {
     "grade": "C",
     "errorPercent": 16.3
    },
    "ko": {
     "grade": "F",
     "errorPercent": 48.4
    },
    "fr": {
     "grade": "F",
     "errorPercent": 56.33
    },
    "ja": {
     "grade": "C-",
     "errorPercent": 18.42
    },
    "pt": {
     "grade": "F",
     "errorPercent": 61.28
    },
    "tr": {
     "grade": "D",
     "errorPercent": 30.32
    },
    "pl": {
     "grade": "C-",
     "errorPercent": 18.96
    },
    "ca": {
     "grade": "D",
     "errorPercent": 31.17
    },
    "nl": {
     "grade": "F",
     "errorPercent": 60.8
    },
    "ar": {
     "grade": "D",
     "errorPercent": 27.31
    },
    "sv": {
     "grade": "F",
     "errorPercent": 61.48
    },
    "it": {
     "grade": "F",
     "errorPercent": 76.55
    },
    "id": {
     "grade": "F",
     "errorPercent": 45.76
    },
    "hi": {
     "grade": "F",
     "errorPercent": 38.65
    },
    "fi": {
     "grade": "F",
     "errorPercent": 44.81
    },
    "vi": {
     "grade": "F",
     "errorPercent": 57.89
    },
    "he": {
     "grade": "F",
     "errorPercent": 63.21
    },
    "uk": {
     "grade": "F",
     "errorPercent": 53.62
    },
    "el": {
     "grade": "F",
     "errorPercent": 55.27
    },
    "ms": {
     "grade": "C-",
     "errorPercent": 19.15
    },
    "cs": {
     "grade": "D",
     "errorPercent": 23.62
    },
    "ro": {
     "grade": "D",
     "errorPercent": 30.43
    },
    "da": {
     "grade": "F",
     "errorPercent": 61.69
    },
    "hu": {
     "grade": "D",
     "errorPercent": 33.65
    },
    "ta": {
     "grade": "F",
     "errorPercent": 50.48
    },
    "no": {
     "grade": "C",
     "errorPercent": 15.0
    },
    "th": {
     "grade": "C-",
     "errorPercent": 18.08
    },
    "ur": {
     "grade": "D",
     "errorPercent": 31.37
    },
    "hr": {
     "grade": "F",
     "errorPercent": 57.14
    },
    "bg": {
     "grade": "F",
     "errorPercent": 58.43
    },
    "lt": {
     "grade": "F",
     "errorPercent": 57.38
    },
    "la": {
     "grade": "D",
     "errorPercent": 32.79
    },
    "mi": {
     "grade": "F",
     "errorPercent": 47.21
    },
    "ml": {
     "grade": "F",
     "errorPercent": 184.2
    },
    "cy": {
     "grade": "F",
     "errorPercent": 43.89
    },
    "sk": {
     "grade": "F",
     "errorPercent": 44.0
    },
    "te": {
     "grade": "C-",
     "errorPercent": 21.77
    },
    "fa": {
     "grade": "F",
     "errorPercent": 71.31
    },
    "lv": {
     "grade": "D",
     "errorPercent": 26.93
    },
    "bn": {
     "grade": "F",
     "errorPercent": 76.7
    },
    "sr": {
     "grade": "F",
     "errorPercent": 74.03
    },
    "az": {
     "grade": "C",
     "errorPercent": 15.32
    },
    "sl": {
     "grade": "F",
     "errorPercent": 43.53
    },
    "kn": {
     "grade": "F",
     "errorPercent": 66.59
    },
    "et": {
     "grade": "F",
     "errorPercent": 76.06
    },
    "mk": {
     "grade": "F",
     "errorPercent": 42.92
    },
    "br": {
     "grade": "D",
     "errorPercent": 31.37
    },
    "eu": {
     "grade": "D",
     "errorPercent": 27.61
    },
    "is": {
     "grade": "F",
     "errorPercent": 74.62
    },
    "hy": {
     "grade": "D",
     "errorPercent": 27.66
    },
    "ne": {
     "grade": "F",
     "errorPercent": 51.36
    },
    "mn": {
     "grade": "D",
     "errorPercent": 23.26
    },
    "bs": {
     "grade": "F",
     "errorPercent": 47.69
    },
    "kk": {
     "grade": "F",
     "errorPercent": 75.08
    },
    "sq": {
     "grade": "D",
     "errorPercent": 22.67
    },
    "sw": {
     "grade": "F",
     "errorPercent": 66.61
    },
    "gl": {
     "grade": "F",
     "errorPercent": 46.71
    },
    "mr": {
     "grade": "F",
     "errorPercent": 70.87
    },
    "pa": {
     "grade": "F",
     "errorPercent": 59.14
    },
    "si": {
     "grade": "D",
     "errorPercent": 28.99
    },
    "km": {
     "grade": "F",
     "errorPercent": 71.56
    },
    "sn": {
     "grade": "F",
     "errorPercent": 45.26
    },
    "yo": {
     "grade": "C",
     "errorPercent": 15.79
    },
    "so": {
     "grade": "C+",
     "errorPercent": 14.43
    },
    "af": {
     "grade": "F",
     "errorPercent": 45.62
    },
    "oc": {
     "grade": "F",
     "errorPercent": 43.0
    },
    "ka": {
     "grade": "D",
     "errorPercent": 33.49
    },
    "be": {
     "grade": "D",
     "errorPercent": 23.19
    },
    "tg": {
     "grade": "F",
     "errorPercent": 36.18
    },
    "sd": {
     "grade": "D",
     "errorPercent": 34.4
    },
    "gu": {
     "grade": "F",
     "errorPercent": 67.89
    },
    "am": {
     "grade": "C+",
     "errorPercent": 14.31
    },
    "yi": {
     "grade": "F",
     "errorPercent": 62.17
    },
    "lo": {
     "grade": "F",
     "errorPercent": 67.82
    },
    "uz": {
     "grade": "C-",
     "errorPercent": 21.87
    },
    "nn": {
     "grade": "F",
     "errorPercent": 73.4
    },
    "mt": {
     "grade": "F",
     "errorPercent": 59.76
    },
    "tl": {
     "grade": "F",
     "errorPercent": 71.81
    }
   },
   "secondsPer30s": 0.98
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/whisper-base.en-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Base English",
  "description": "Whisper Base English speech-to-text.",
  "filename": "whisper-base.en-Q8_0.gguf",
  "size": 78200832,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B",
     "errorPercent": 9.4
    }
   },
   "secondsPer30s": 0.94
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/whisper-large-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Large",
  "description": "Whisper Large speech-to-text.",
  "filename": "whisper-large-Q8_0.gguf",
  "size": 1655781376,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "zh",
   "de",
   "es",
   "ru",
   "ko",
   "fr",
   "ja",
   "pt",
   "tr",
   "pl",
   "ca",
   "nl",
   "ar",
   "sv",
   "it",
   "id",
   "hi",
   "fi",
   "vi",
   "he",
   "uk",
   "el",
   "ms",
   "cs",
   "ro",
   "da",
   "hu",
   "ta",
   "no",
   "th",
   "ur",
   "hr",
   "bg",
   "lt",
   "la",
   "mi",
   "ml",
   "cy",
   "sk",
   "te",
   "fa",
   "lv",
   "bn",
   "sr",
   "az",
   "sl",
   "kn",
   "et",
   "mk",
   "br",
   "eu",
   "is",
   "hy",
   "ne",
   "mn",
   "bs",
   "kk",
   "sq",
   "sw",
   "gl",
   "mr",
   "pa",
   "si",
   "km",
   "sn",
   "yo",
   "so",
   "af",
   "oc",
   "ka",
   "be",
   "tg",
   "sd",
   "gu",
   "am",
   "yi",
   "lo",
   "uz",
   "fo",
   "ht",
   "ps",
   "tk",
   "nn",
   "mt",
   "sa",
   "lb",
   "my",
   "bo",
   "tl",
   "mg",
   "as",
   "tt",
   "haw",
   "ln",
   "ha",
   "ba",
   "jv",
   "su"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.4
    },
    "zh": {
     "grade": "B",
     "errorPercent": 9.78
    },
    "de": {
     "grade": "B-",
     "errorPercent": 11.03
    },
    "es": {
     "grade": "B-",
     "errorPercent": 11.34
    },
    "ru": {
     "grade": "A",
     "errorPercent": 4.8
    },
    "ko": {
     "grade": "C-",
     "errorPercent": 20.5
    },
    "fr": {
     "grade": "C+",
     "errorPercent": 14.31
    },
    "ja": {
     "grade": "B-",
     "errorPercent": 10.85
    },
    "pt": {
     "grade": "B-",
     "errorPercent": 11.87
    },
    "tr": {
     "grade": "B",
     "errorPercent": 9.56
    },
    "pl": {
     "grade": "A-",
     "errorPercent": 6.13
    },
    "ca": {
     "grade": "B+",
     "errorPercent": 6.94
    },
    "nl": {
     "grade": "C-",
     "errorPercent": 18.02
    },
    "ar": {
     "grade": "B",
     "errorPercent": 9.72
    },
    "sv": {
     "grade": "C-",
     "errorPercent": 19.55
    },
    "it": {
     "grade": "B",
     "errorPercent": 9.17
    },
    "id": {
     "grade": "B",
     "errorPercent": 9.42
    },
    "hi": {
     "grade": "C+",
     "errorPercent": 13.13
    },
    "fi": {
     "grade": "B",
     "errorPercent": 8.27
    },
    "vi": {
     "grade": "B-",
     "errorPercent": 11.05
    },
    "he": {
     "grade": "C-",
     "errorPercent": 19.86
    },
    "uk": {
     "grade": "C-",
     "errorPercent": 18.77
    },
    "el": {
     "grade": "C",
     "errorPercent": 17.68
    },
    "ms": {
     "grade": "C+",
     "errorPercent": 14.94
    },
    "cs": {
     "grade": "C-",
     "errorPercent": 19.21
    },
    "ro": {
     "grade": "C-",
     "errorPercent": 19.62
    },
    "da": {
     "grade": "C+",
     "errorPercent": 13.7
    },
    "hu": {
     "grade": "C",
     "errorPercent": 16.28
    },
    "ta": {
     "grade": "A-",
     "errorPercent": 6.15
    },
    "no": {
     "grade": "C",
     "errorPercent": 16.47
    },
    "th": {
     "grade": "B-",
     "errorPercent": 12.22
    },
    "ur": {
     "grade": "C",
     "errorPercent": 16.78
    },
    "hr": {
     "grade": "C",
     "errorPercent": 15.14
    },
    "bg": {
     "grade": "B",
     "errorPercent": 9.73
    },
    "lt": {
     "grade": "A-",
     "errorPercent": 6.14
    },
    "la": {
     "grade": "C-",
     "errorPercent": 19.41
    },
    "mi": {
     "grade": "B+",
     "errorPercent": 7.32
    },
    "ml": {
     "grade": "C+",
     "errorPercent": 12.54
    },
    "cy": {
     "grade": "B-",
     "errorPercent": 10.6
    },
    "sk": {
     "grade": "B",
     "errorPercent": 9.9
    },
    "te": {
     "grade": "C",
     "errorPercent": 16.57
    },
    "fa": {
     "grade": "C-",
     "errorPercent": 20.16
    },
    "lv": {
     "grade": "B",
     "errorPercent": 9.33
    },
    "bn": {
     "grade": "C",
     "errorPercent": 15.32
    },
    "sr": {
     "grade": "B",
     "errorPercent": 9.95
    },
    "az": {
     "grade": "C+",
     "errorPercent": 13.83
    },
    "sl": {
     "grade": "B-",
     "errorPercent": 11.36
    },
    "kn": {
     "grade": "B+",
     "errorPercent": 7.93
    },
    "et": {
     "grade": "B+",
     "errorPercent": 7.84
    },
    "mk": {
     "grade": "B",
     "errorPercent": 8.54
    },
    "br": {
     "grade": "C-",
     "errorPercent": 19.1
    },
    "eu": {
     "grade": "C+",
     "errorPercent": 12.92
    },
    "is": {
     "grade": "B",
     "errorPercent": 8.73
    },
    "hy": {
     "grade": "C-",
     "errorPercent": 19.1
    },
    "ne": {
     "grade": "C-",
     "errorPercent": 20.47
    },
    "mn": {
     "grade": "B-",
     "errorPercent": 12.2
    },
    "bs": {
     "grade": "B+",
     "errorPercent": 7.51
    },
    "kk": {
     "grade": "B",
     "errorPercent": 8.31
    },
    "sq": {
     "grade": "B+",
     "errorPercent": 6.77
    },
    "sw": {
     "grade": "B-",
     "errorPercent": 10.57
    },
    "gl": {
     "grade": "B+",
     "errorPercent": 6.78
    },
    "mr": {
     "grade": "B",
     "errorPercent": 9.02
    },
    "pa": {
     "grade": "B",
     "errorPercent": 9.31
    },
    "si": {
     "grade": "C+",
     "errorPercent": 14.01
    },
    "km": {
     "grade": "C-",
     "errorPercent": 18.82
    },
    "sn": {
     "grade": "C",
     "errorPercent": 16.73
    },
    "yo": {
     "grade": "B-",
     "errorPercent": 11.64
    },
    "so": {
     "grade": "B-",
     "errorPercent": 11.66
    },
    "af": {
     "grade": "C+",
     "errorPercent": 13.33
    },
    "oc": {
     "grade": "B-",
     "errorPercent": 11.1
    },
    "ka": {
     "grade": "B-",
     "errorPercent": 10.51
    },
    "be": {
     "grade": "A-",
     "errorPercent": 6.34
    },
    "tg": {
     "grade": "B",
     "errorPercent": 9.6
    },
    "sd": {
     "grade": "C-",
     "errorPercent": 20.03
    },
    "gu": {
     "grade": "B+",
     "errorPercent": 7.3
    },
    "am": {
     "grade": "C+",
     "errorPercent": 13.01
    },
    "yi": {
     "grade": "C+",
     "errorPercent": 14.92
    },
    "lo": {
     "grade": "C-",
     "errorPercent": 18.45
    },
    "uz": {
     "grade": "B",
     "errorPercent": 8.67
    },
    "nn": {
     "grade": "B",
     "errorPercent": 9.5
    },
    "mt": {
     "grade": "B",
     "errorPercent": 9.16
    },
    "tl": {
     "grade": "B-",
     "errorPercent": 11.44
    }
   },
   "secondsPer30s": 9.62
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/whisper-large-v2-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Large v2",
  "description": "Whisper Large v2 speech-to-text.",
  "filename": "whisper-large-v2-Q8_0.gguf",
  "size": 1656305664,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "zh",
   "de",
   "es",
   "ru",
   "ko",
   "fr",
   "ja",
   "pt",
   "tr",
   "pl",
   "ca",
   "nl",
   "ar",
   "sv",
   "it",
   "id",
   "hi",
   "fi",
   "vi",
   "he",
   "uk",
   "el",
   "ms",
   "cs",
   "ro",
   "da",
   "hu",
   "ta",
   "no",
   "th",
   "ur",
   "hr",
   "bg",
   "lt",
   "la",
   "mi",
   "ml",
   "cy",
   "sk",
   "te",
   "fa",
   "lv",
   "bn",
   "sr",
   "az",
   "sl",
   "kn",
   "et",
   "mk",
   "br",
   "eu",
   "is",
   "hy",
   "ne",
   "mn",
   "bs",
   "kk",
   "sq",
   "sw",
   "gl",
   "mr",
   "pa",
   "si",
   "km",
   "sn",
   "yo",
   "so",
   "af",
   "oc",
   "ka",
   "be",
   "tg",
   "sd",
   "gu",
   "am",
   "yi",
   "lo",
   "uz",
   "fo",
   "ht",
   "ps",
   "tk",
   "nn",
   "mt",
   "sa",
   "lb",
   "my",
   "bo",
   "tl",
   "mg",
   "as",
   "tt",
   "haw",
   "ln",
   "ha",
   "ba",
   "jv",
   "su"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A",
     "errorPercent": 4.9
    },
    "zh": {
     "grade": "B-",
     "errorPercent": 10.58
    },
    "de": {
     "grade": "C",
     "errorPercent": 17.05
    },
    "es": {
     "grade": "C",
     "errorPercent": 15.71
    },
    "ru": {
     "grade": "A",
     "errorPercent": 4.5
    },
    "ko": {
     "grade": "C",
     "errorPercent": 16.02
    },
    "fr": {
     "grade": "A-",
     "errorPercent": 5.18
    },
    "ja": {
     "grade": "A-",
     "errorPercent": 5.31
    },
    "pt": {
     "grade": "C+",
     "errorPercent": 13.94
    },
    "tr": {
     "grade": "C",
     "errorPercent": 16.31
    },
    "pl": {
     "grade": "B-",
     "errorPercent": 10.93
    },
    "ca": {
     "grade": "B-",
     "errorPercent": 12.38
    },
    "nl": {
     "grade": "A",
     "errorPercent": 4.9
    },
    "ar": {
     "grade": "B",
     "errorPercent": 9.89
    },
    "sv": {
     "grade": "C",
     "errorPercent": 16.71
    },
    "it": {
     "grade": "C",
     "errorPercent": 15.42
    },
    "id": {
     "grade": "C",
     "errorPercent": 15.8
    },
    "hi": {
     "grade": "C",
     "errorPercent": 17.29
    },
    "fi": {
     "grade": "B",
     "errorPercent": 8.07
    },
    "vi": {
     "grade": "A-",
     "errorPercent": 6.29
    },
    "he": {
     "grade": "B+",
     "errorPercent": 6.87
    },
    "uk": {
     "grade": "B-",
     "errorPercent": 11.55
    },
    "el": {
     "grade": "C+",
     "errorPercent": 13.59
    },
    "ms": {
     "grade": "C",
     "errorPercent": 16.89
    },
    "cs": {
     "grade": "C+",
     "errorPercent": 14.09
    },
    "ro": {
     "grade": "C+",
     "errorPercent": 13.15
    },
    "da": {
     "grade": "C+",
     "errorPercent": 14.64
    },
    "hu": {
     "grade": "B-",
     "errorPercent": 10.73
    },
    "ta": {
     "grade": "B-",
     "errorPercent": 11.93
    },
    "no": {
     "grade": "A-",
     "errorPercent": 5.4
    },
    "th": {
     "grade": "C+",
     "errorPercent": 14.87
    },
    "ur": {
     "grade": "B+",
     "errorPercent": 7.86
    },
    "hr": {
     "grade": "C",
     "errorPercent": 16.62
    },
    "bg": {
     "grade": "C+",
     "errorPercent": 13.12
    },
    "lt": {
     "grade": "B",
     "errorPercent": 8.77
    },
    "la": {
     "grade": "B+",
     "errorPercent": 6.53
    },
    "mi": {
     "grade": "B",
     "errorPercent": 8.11
    },
    "ml": {
     "grade": "C+",
     "errorPercent": 13.01
    },
    "cy": {
     "grade": "C+",
     "errorPercent": 13.8
    },
    "sk": {
     "grade": "A-",
     "errorPercent": 6.33
    },
    "te": {
     "grade": "A-",
     "errorPercent": 5.8
    },
    "fa": {
     "grade": "B-",
     "errorPercent": 11.58
    },
    "lv": {
     "grade": "B-",
     "errorPercent": 12.33
    },
    "bn": {
     "grade": "B",
     "errorPercent": 9.84
    },
    "sr": {
     "grade": "B+",
     "errorPercent": 7.75
    },
    "az": {
     "grade": "C+",
     "errorPercent": 12.56
    },
    "sl": {
     "grade": "A-",
     "errorPercent": 5.03
    },
    "kn": {
     "grade": "B",
     "errorPercent": 8.74
    },
    "et": {
     "grade": "B-",
     "errorPercent": 10.77
    },
    "mk": {
     "grade": "C",
     "errorPercent": 17.12
    },
    "br": {
     "grade": "C+",
     "errorPercent": 13.11
    },
    "eu": {
     "grade": "C",
     "errorPercent": 16.16
    },
    "is": {
     "grade": "B-",
     "errorPercent": 10.96
    },
    "hy": {
     "grade": "B+",
     "errorPercent": 7.89
    },
    "ne": {
     "grade": "B",
     "errorPercent": 8.05
    },
    "mn": {
     "grade": "C",
     "errorPercent": 17.14
    },
    "bs": {
     "grade": "C+",
     "errorPercent": 13.88
    },
    "kk": {
     "grade": "B",
     "errorPercent": 8.82
    },
    "sq": {
     "grade": "A-",
     "errorPercent": 5.18
    },
    "sw": {
     "grade": "B-",
     "errorPercent": 11.25
    },
    "gl": {
     "grade": "C+",
     "errorPercent": 13.49
    },
    "mr": {
     "grade": "B-",
     "errorPercent": 10.25
    },
    "pa": {
     "grade": "B",
     "errorPercent": 8.18
    },
    "si": {
     "grade": "C+",
     "errorPercent": 13.4
    },
    "km": {
     "grade": "C",
     "errorPercent": 16.69
    },
    "sn": {
     "grade": "B+",
     "errorPercent": 7.79
    },
    "yo": {
     "grade": "A-",
     "errorPercent": 5.33
    },
    "so": {
     "grade": "B",
     "errorPercent": 9.21
    },
    "af": {
     "grade": "B-",
     "errorPercent": 10.26
    },
    "oc": {
     "grade": "C+",
     "errorPercent": 13.6
    },
    "ka": {
     "grade": "B+",
     "errorPercent": 7.42
    },
    "be": {
     "grade": "C",
     "errorPercent": 15.05
    },
    "tg": {
     "grade": "C+",
     "errorPercent": 14.32
    },
    "sd": {
     "grade": "B-",
     "errorPercent": 11.33
    },
    "gu": {
     "grade": "B+",
     "errorPercent": 7.51
    },
    "am": {
     "grade": "C",
     "errorPercent": 17.26
    },
    "yi": {
     "grade": "B",
     "errorPercent": 8.87
    },
    "lo": {
     "grade": "C",
     "errorPercent": 15.35
    },
    "uz": {
     "grade": "B+",
     "errorPercent": 7.84
    },
    "nn": {
     "grade": "B+",
     "errorPercent": 7.72
    },
    "mt": {
     "grade": "C+",
     "errorPercent": 14.59
    },
    "tl": {
     "grade": "B",
     "errorPercent": 8.66
    }
   },
   "secondsPer30s": 9.7
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/whisper-medium.en-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Medium English",
  "description": "Whisper Medium English speech-to-text.",
  "filename": "whisper-medium.en-Q8_0.gguf",
  "size": 831536096,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "A-",
     "errorPercent": 5.6
    }
   },
   "secondsPer30s": 7.21
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/whisper-small.en-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Small English",
  "description": "Whisper Small English speech-to-text.",
  "filename": "whisper-small.en-Q8_0.gguf",
  "size": 264462592,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B+",
     "errorPercent": 7.6
    }
   },
   "secondsPer30s": 2.65
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 },
 {
  "id": "didoz-computer/whisper-tiny-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Tiny",
  "description": "Whisper Tiny speech-to-text.",
  "filename": "whisper-tiny-Q8_0.gguf",
  "size": 43537152,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en",
   "zh",
   "de",
   "es",
   "ru",
   "ko",
   "fr",
   "ja",
   "pt",
   "tr",
   "pl",
   "ca",
   "nl",
   "ar",
   "sv",
   "it",
   "id",
   "hi",
   "fi",
   "vi",
   "he",
   "uk",
   "el",
   "ms",
   "cs",
   "ro",
   "da",
   "hu",
   "ta",
   "no",
   "th",
   "ur",
   "hr",
   "bg",
   "lt",
   "la",
   "mi",
   "ml",
   "cy",
   "sk",
   "te",
   "fa",
   "lv",
   "bn",
   "sr",
   "az",
   "sl",
   "kn",
   "et",
   "mk",
   "br",
   "eu",
   "is",
   "hy",
   "ne",
   "mn",
   "bs",
   "kk",
   "sq",
   "sw",
   "gl",
   "mr",
   "pa",
   "si",
   "km",
   "sn",
   "yo",
   "so",
   "af",
   "oc",
   "ka",
   "be",
   "tg",
   "sd",
   "gu",
   "am",
   "yi",
   "lo",
   "uz",
   "fo",
   "ht",
   "ps",
   "tk",
   "nn",
   "mt",
   "sa",
   "lb",
   "my",
   "bo",
   "tl",
   "mg",
   "as",
   "tt",
   "haw",
   "ln",
   "ha",
   "ba",
   "jv",
   "su"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "C-",
     "errorPercent": 21.0
    },
    "zh": {
     "grade": "F",
     "errorPercent": 120.95
    },
    "de": {
     "grade": "F",
     "errorPercent": 73.06
    },
    "es": {
     "grade": "F",
     "errorPercent": 40.67
    },
    "ru": {
     "grade": "D",
     "errorPercent": 24.5
    },
    "ko": {
     "grade": "F",
     "errorPercent": 44.45
    },
    "fr": {
     "grade": "F",
     "errorPercent": 64.79
    },
    "ja": {
     "grade": "F",
     "errorPercent": 90.86
    },
    "pt": {
     "grade": "F",
     "errorPercent": 120.62
    },
    "tr": {
     "grade": "F",
     "errorPercent": 36.37
    },
    "pl": {
     "grade": "F",
     "errorPercent": 62.31
    },
    "ca": {
     "grade": "F",
     "errorPercent": 43.36
    },
    "nl": {
     "grade": "F",
     "errorPercent": 123.28
    },
    "ar": {
     "grade": "F",
     "errorPercent": 35.9
    },
    "sv": {
     "grade": "D",
     "errorPercent": 26.44
    },
    "it": {
     "grade": "D",
     "errorPercent": 27.31
    },
    "id": {
     "grade": "F",
     "errorPercent": 62.3
    },
    "hi": {
     "grade": "F",
     "errorPercent": 115.31
    },
    "fi": {
     "grade": "F",
     "errorPercent": 113.78
    },
    "vi": {
     "grade": "F",
     "errorPercent": 97.94
    },
    "he": {
     "grade": "F",
     "errorPercent": 125.74
    },
    "uk": {
     "grade": "F",
     "errorPercent": 118.82
    },
    "el": {
     "grade": "F",
     "errorPercent": 55.57
    },
    "ms": {
     "grade": "F",
     "errorPercent": 40.48
    },
    "cs": {
     "grade": "F",
     "errorPercent": 119.27
    },
    "ro": {
     "grade": "F",
     "errorPercent": 99.36
    },
    "da": {
     "grade": "D",
     "errorPercent": 24.35
    },
    "hu": {
     "grade": "F",
     "errorPercent": 90.77
    },
    "ta": {
     "grade": "F",
     "errorPercent": 60.76
    },
    "no": {
     "grade": "F",
     "errorPercent": 60.26
    },
    "th": {
     "grade": "F",
     "errorPercent": 55.83
    },
    "ur": {
     "grade": "F",
     "errorPercent": 38.77
    },
    "hr": {
     "grade": "C-",
     "errorPercent": 21.3
    },
    "bg": {
     "grade": "F",
     "errorPercent": 50.38
    },
    "lt": {
     "grade": "F",
     "errorPercent": 57.9
    },
    "la": {
     "grade": "F",
     "errorPercent": 121.33
    },
    "mi": {
     "grade": "D",
     "errorPercent": 33.99
    },
    "ml": {
     "grade": "F",
     "errorPercent": 122.25
    },
    "cy": {
     "grade": "F",
     "errorPercent": 42.78
    },
    "sk": {
     "grade": "F",
     "errorPercent": 58.45
    },
    "te": {
     "grade": "F",
     "errorPercent": 107.27
    },
    "fa": {
     "grade": "F",
     "errorPercent": 107.31
    },
    "lv": {
     "grade": "F",
     "errorPercent": 66.41
    },
    "bn": {
     "grade": "D",
     "errorPercent": 26.17
    },
    "sr": {
     "grade": "F",
     "errorPercent": 70.71
    },
    "az": {
     "grade": "F",
     "errorPercent": 60.14
    },
    "sl": {
     "grade": "F",
     "errorPercent": 117.55
    },
    "kn": {
     "grade": "F",
     "errorPercent": 41.27
    },
    "et": {
     "grade": "F",
     "errorPercent": 59.25
    },
    "mk": {
     "grade": "F",
     "errorPercent": 115.18
    },
    "br": {
     "grade": "D",
     "errorPercent": 24.18
    },
    "eu": {
     "grade": "F",
     "errorPercent": 64.13
    },
    "is": {
     "grade": "F",
     "errorPercent": 106.24
    },
    "hy": {
     "grade": "F",
     "errorPercent": 101.5
    },
    "ne": {
     "grade": "D",
     "errorPercent": 25.27
    },
    "mn": {
     "grade": "D",
     "errorPercent": 24.66
    },
    "bs": {
     "grade": "D",
     "errorPercent": 27.57
    },
    "kk": {
     "grade": "F",
     "errorPercent": 117.61
    },
    "sq": {
     "grade": "F",
     "errorPercent": 47.99
    },
    "sw": {
     "grade": "F",
     "errorPercent": 99.47
    },
    "gl": {
     "grade": "F",
     "errorPercent": 115.35
    },
    "mr": {
     "grade": "F",
     "errorPercent": 56.6
    },
    "pa": {
     "grade": "F",
     "errorPercent": 49.59
    },
    "si": {
     "grade": "F",
     "errorPercent": 121.56
    },
    "km": {
     "grade": "F",
     "errorPercent": 85.78
    },
    "sn": {
     "grade": "F",
     "errorPercent": 48.53
    },
    "yo": {
     "grade": "F",
     "errorPercent": 96.25
    },
    "so": {
     "grade": "F",
     "errorPercent": 54.23
    },
    "af": {
     "grade": "F",
     "errorPercent": 49.94
    },
    "oc": {
     "grade": "C-",
     "errorPercent": 21.4
    },
    "ka": {
     "grade": "F",
     "errorPercent": 100.34
    },
    "be": {
     "grade": "F",
     "errorPercent": 117.23
    },
    "tg": {
     "grade": "F",
     "errorPercent": 87.57
    },
    "sd": {
     "grade": "F",
     "errorPercent": 120.04
    },
    "gu": {
     "grade": "D",
     "errorPercent": 23.55
    },
    "am": {
     "grade": "F",
     "errorPercent": 45.56
    },
    "yi": {
     "grade": "F",
     "errorPercent": 70.89
    },
    "lo": {
     "grade": "F",
     "errorPercent": 121.46
    },
    "uz": {
     "grade": "F",
     "errorPercent": 121.16
    },
    "nn": {
     "grade": "F",
     "errorPercent": 61.58
    },
    "mt": {
     "grade": "F",
     "errorPercent": 47.36
    },
    "tl": {
     "grade": "F",
     "errorPercent": 66.14
    }
   },
   "secondsPer30s": 0.48
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": true,
  "supportsTranslation": true
 },
 {
  "id": "didoz-computer/whisper-tiny.en-gguf",
  "revision": "0000000000000000000000000000000000000000",
  "name": "Whisper Tiny English",
  "description": "Whisper Tiny English speech-to-text.",
  "filename": "whisper-tiny.en-Q8_0.gguf",
  "size": 43536128,
  "sha256": "0000000000000000000000000000000000000000000000000000000000000000",
  "license": "apache-2.0",
  "languages": [
   "en"
  ],
  "benchmark": {
   "accuracy": {
    "en": {
     "grade": "B-",
     "errorPercent": 12.1
    }
   },
   "secondsPer30s": 0.46
  },
  "recommended": false,
  "supportsStreaming": false,
  "supportsLanguageDetection": false,
  "supportsTranslation": false
 }
])json";
  return kText;
}

}  // namespace kiv::speech
